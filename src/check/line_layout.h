// Columns as a fixed-form compiler counts them, and where kalvo's output puts the
// columns of an edited line.
#pragma once

#include <array>
#include <cstdint>

#include "check/fortran_lexer.h"
#include "check/line_origins.h"
#include "editing/split_statements.h"
#include "line.h"

namespace kalvo {

// The column of each of the n bytes of `text` in its line: a tab in columns 1 to 6 reaches
// column 6, and a digit 1 to 9 right behind it stands in column 6 (a continuation mark),
// anything else in column 7. A CR or an LF ends a line (and has column 0).
void display_columns(const char* text, int32_t n, int16_t* columns);

// The layout of an edited line of `length` columns that splitting made into `output`
// (`columns` of them, `map` telling where each came from; the marks are ';' and '%').
// `input_display`: the display columns of the input line; `line_length` 0 for none.
void lay_out_line(const char* edited, int32_t length, const char* output, int32_t columns,
                  const SplitColumnMap& map, const LineOrigins& origins,
                  const std::array<int16_t, kLineWidth>& input_display, int32_t line_length,
                  std::array<int16_t, kLineWidth>& output_display, LineLayout& layout);

}  // namespace kalvo
