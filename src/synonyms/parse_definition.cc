#include "synonyms/parse_definition.h"

#include <algorithm>

#include "io/internal_error.h"

namespace kalvo {
namespace {

// The first column from `first` to `last` that holds `delimiter`, or 0 when none does.
int32_t find_delimiter(const Line& line, char delimiter, int32_t first, int32_t last) {
  for (int32_t column = first; column <= last; ++column) {
    if (line[static_cast<size_t>(column - 1)] == delimiter) return column;
  }
  return 0;
}

// Columns `first` to `last` of the line into the slot from column 1, blanks behind them,
// so that nothing the slot held before survives.
void store(const Line& line, int32_t first, int32_t last, Line& slot) {
  const auto n = static_cast<size_t>(last - first + 1);
  const auto begin = line.begin() + (first - 1);
  std::copy(begin, begin + static_cast<std::ptrdiff_t>(n), slot.begin());
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), ' ');
}

}  // namespace

int32_t parse_definition(const Line& line, Line& target, Line& synonym) {
  const char delimiter = line[0];
  // A blank or NUL delimiter behind the last character that is neither is never found.
  const int32_t last = trimmed_length(line);

  const int32_t second = find_delimiter(line, delimiter, 2, last);
  if (second == 0) return 2;
  if (second == 2) return 11;

  const int32_t third = find_delimiter(line, delimiter, second + 1, last);
  if (third == 0) return 3;
  if (third == second + 1) return 12;

  // Both delimiters stand apart from their neighbours, so each text has a character.
  if (second - 2 < 1 || third - second - 1 < 1) internal_error();

  store(line, 2, second - 1, target);
  store(line, second + 1, third - 1, synonym);

  if (trimmed_length(target) == 0 || trimmed_length(synonym) == 0) return 20;
  return 0;
}

std::string_view rejection_reason(int32_t code) {
  switch (code) {
    case 2:
      // The code reads as the ordinal of the missing delimiter.
      return "2-d delimiter not found";
    case 3:
      return "3-d delimiter not found";
    case 11:
      return "target not found";
    case 12:
      return "synonym not found";
    case 20:
      return "blank target or synonym";
    default:
      return {};
  }
}

}  // namespace kalvo
