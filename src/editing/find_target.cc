#include "editing/find_target.h"

#include <cstring>

namespace kalvo {

int32_t find_target(const Line& line, const Line& target, int32_t start) {
  const int32_t length = trimmed_length(line);
  const int32_t target_length = trimmed_length(target);
  // The table never holds a blank target, and there is no column before column 1; neither
  // may make the search read outside the line.
  if (target_length == 0 || start < 1) return 0;

  int32_t from = start;
  for (;;) {
    // Too few columns left for the whole text: no later start can do better.
    if (length - from + 1 < target_length) return 0;

    const void* hit =
        std::memchr(line.data() + (from - 1), target[0], static_cast<size_t>(length - from + 1));
    if (hit == nullptr) return 0;
    const int32_t column = static_cast<int32_t>(static_cast<const char*>(hit) - line.data()) + 1;
    // Every later candidate would reach even further past the end of the text.
    if (length - column + 1 < target_length) return 0;

    int32_t matched = 1;
    while (matched < target_length && target[matched] == line[column - 1 + matched]) ++matched;
    if (matched == target_length) return column;

    // The search resumes behind the failing column, not at column + 1: the columns of the
    // failed partial match are never tried again as the start of an occurrence.
    from = column + matched + 1;
  }
}

}  // namespace kalvo
