#pragma once

#include <array>
#include <cstdint>

#include "line.h"

namespace kalvo {

// Replaces every separator by the separator text, dropping one blank right behind it,
// and every break mark by the break text. Returns 0, or 1 when the new text had to be
// cut after column 255.
int32_t split_statements(Line& line, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text);

// The same for a line whose trimmed_length the caller knows: `length`. `columns` receives
// the number of columns that the new text fills; every column behind it is a blank or a
// NUL.
int32_t split_statements(Line& line, int32_t length, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text, int32_t& columns);

// For each column of the new text, the column of the old text it came from: all columns
// of an expanded separator or break mark name the mark's column. Columns are counted from
// 1; element k - 1 is new column k.
using SplitColumnMap = std::array<int16_t, kLineWidth>;

// The same, and `map` receives where each of the `columns` new columns came from.
int32_t split_statements(Line& line, int32_t length, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text, int32_t& columns,
                         SplitColumnMap& map);

}  // namespace kalvo
