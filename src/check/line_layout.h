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

// The last column of the sequence field that cards carried.
inline constexpr int32_t kSequenceFieldEnd = 80;

// How many blanks at least stand in front of a sequence field that is not a card's
// sequence number. Statements that are joined with '; ' and line up their '=' put up to 4
// blanks in front of text past column 72.
inline constexpr int32_t kSequenceGap = 5;

// The first column of the sequence field of an input line of `length` columns (`display`:
// their display columns), or 0 when it has none: text in columns 73 to 80 that stands
// apart from the statement, whether kalvo splits the line or not. A statement that runs
// on past column 72 (long names that synonyms shorten, statements joined with ';') is
// meant to be read; a field is what a card puncher put behind it: the record ends by
// column 80, column 72 is blank, and the text is a sequence number that fills columns 73
// to 80 (letters and digits, a digit last), a number of digits that ends in column 80
// behind statement text that asks for no operand, or any text behind kSequenceGap blanks
// at least. With a line length of 73 or more there is none.
int32_t sequence_field_column(const char* text, int32_t length, const int16_t* display,
                              int32_t line_length);

// The layout of an edited line of `length` columns that splitting made into `output`
// (`columns` of them, `map` telling where each came from; the marks are ';' and '%').
// `line_length` is 0 for none; `sequence_from` the first input column of the line's
// sequence field (sequence_field_column), 0 for none.
void lay_out_line(const char* edited, int32_t length, const char* output, int32_t columns,
                  const SplitColumnMap& map, const LineOrigins& origins, int32_t line_length,
                  int32_t sequence_from, std::array<int16_t, kLineWidth>& output_display,
                  LineLayout& layout);

}  // namespace kalvo
