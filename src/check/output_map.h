// Where each line of a .for file came from, so that a message about the .for file can name
// the .kvx line (and column) that the user edits.
#pragma once

#include <cstdint>
#include <vector>

namespace kalvo {

// Output lines are numbered from 1, as compilers count them; so are input records and
// columns.
struct OutputMap {
  // record_of_line[k - 1]: the input record that output line k came from.
  std::vector<int64_t> record_of_line;
  // The columns of output line k are column_of[first_column[k - 1], first_column[k]):
  // the input column each came from, or 0 where none maps back unambiguously (text that a
  // synonym inserted, the tab that a separator put in). first_column has one element more
  // than record_of_line.
  std::vector<int32_t> first_column{0};
  std::vector<int32_t> column_of;

  int64_t lines() const { return static_cast<int64_t>(record_of_line.size()); }

  // The input record of output line `line`, or 0 when the .for file has no such line.
  int64_t record(int64_t line) const {
    return line >= 1 && line <= lines() ? record_of_line[static_cast<size_t>(line - 1)] : 0;
  }

  // The input column of column `column` of output line `line`, or 0 when it does not map
  // back unambiguously (or lies behind the line's text).
  int32_t input_column(int64_t line, int32_t column) const {
    if (record(line) == 0 || column < 1) return 0;
    const auto first = static_cast<size_t>(first_column[static_cast<size_t>(line - 1)]);
    const auto end = static_cast<size_t>(first_column[static_cast<size_t>(line)]);
    const size_t at = first + static_cast<size_t>(column - 1);
    return at < end ? column_of[at] : 0;
  }
};

}  // namespace kalvo
