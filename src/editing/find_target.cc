#include "editing/find_target.h"

#include <cstring>

namespace kalvo {

int32_t find_target(const Line& line, int32_t length, const Line& target, int32_t target_length,
                    int32_t start) {
  // The table never holds a blank target, and there is no column before column 1; neither
  // may make the search read outside the line.
  if (target_length == 0 || start < 1) return 0;

  const char* const text = line.data();
  const char first = target[0];
  // The last column at which an occurrence still fits: a candidate behind it would reach
  // past the end of the text, and so would every later one.
  const int32_t last_start = length - target_length + 1;
  int32_t from = start;
  while (from <= last_start) {
    const void* hit =
        std::memchr(text + (from - 1), first, static_cast<size_t>(last_start - from + 1));
    if (hit == nullptr) return 0;
    const int32_t column = static_cast<int32_t>(static_cast<const char*>(hit) - text) + 1;

    int32_t matched = 1;
    while (matched < target_length && target[matched] == text[column - 1 + matched]) ++matched;
    if (matched == target_length) return column;

    // The search resumes behind the failing column, not at column + 1: the columns of the
    // failed partial match are never tried again as the start of an occurrence.
    from = column + matched + 1;
  }
  return 0;
}

int32_t find_target(const Line& line, const Line& target, int32_t start) {
  return find_target(line, trimmed_length(line), target, trimmed_length(target), start);
}

}  // namespace kalvo
