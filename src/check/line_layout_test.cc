#include "check/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvo {
namespace {

// Statement text in front, `field` from display column 73 on.
std::string carded(const std::string& statement, const std::string& field) {
  std::string line = statement;
  const int32_t width = statement[0] == '\t' ? 67 : 72;
  line.resize(static_cast<size_t>(width), ' ');
  return line + field;
}

TEST(DisplayColumns, CountAsAFixedFormCompilerDoes) {
  struct Case {
    std::string text;
    std::vector<int16_t> columns;
  };
  const Case cases[] = {
      {"  X=1", {1, 2, 3, 4, 5}},
      // A tab in columns 1 to 6 reaches column 6; a digit 1 to 9 behind it is the
      // continuation mark in column 6, anything else stands in column 7.
      {"\tX=1", {1, 7, 8, 9}},
      {"\t1X", {1, 6, 7}},
      {"\t0X", {1, 7, 8}},
      {"12\tX", {1, 2, 3, 7}},
      {"      \tX", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"\t\tX", {1, 7, 8}},
      // A line end starts the count again; a CR has no column.
      {"A\r\n\t2B\r\nC", {1, 0, 0, 1, 6, 7, 0, 0, 1}},
      {"\t\n\t3", {1, 0, 1, 6}},
      {"\x7f\xff~", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> columns(c.text.size());
    display_columns(c.text.data(), static_cast<int32_t>(c.text.size()), columns.data());
    EXPECT_EQ(columns, c.columns) << c.text;
  }
}

TEST(SequenceFieldColumn, IsTextInColumns73To80ThatStandsApartFromTheStatement) {
  struct Case {
    std::string line;
    int32_t line_length;
    int32_t column;
  };
  const std::string z71 = std::string("      A = 1; B = 2").append(53, 'Z');
  const Case cases[] = {
      // A card's sequence number behind a blank,
      {carded("      X = NPTS", "PROG0010"), 72, 73},
      {carded("\tX = NPTS", "PROG0010"), 72, 68},
      {carded("      A = 1; B = 2", "PROG0010"), 72, 73},
      {carded("\tA = 1; B = 2", "00010000"), 72, 68},
      {carded("      X = NPTS", "PROG0010"), 60, 73},
      {z71, 72, 0},
      {carded(z71, "PROG0010"), 72, 73},
      {carded(z71, "PROG001A"), 72, 0},
      {carded(z71, "PROG;010"), 72, 0},
      // any text behind 5 blanks at least, column 72 among them,
      {carded("      X = NPTS", "  10"), 72, 75},
      {carded("      A = 1; B = 2", "    0050"), 72, 77},
      {carded("      A = 1; B = 2", "0060"), 72, 73},
      {carded("      A = 1; B = 2", "MA  0070"), 72, 73},
      {carded("      A = 1; B = 2", "   KAPPA"), 72, 76},
      {carded("      A = 1; B = 2", "PROG;010"), 72, 73},
      {carded("\tA = 1; B = 2", "    0050"), 72, 72},
      {carded(std::string("      A = 1; B = 2").append(49, 'Z'), "0060"), 72, 73},
      {carded(std::string("      A = 1; B = 2").append(50, 'Z'), "0060"), 72, 0},
      {carded(z71, "    0050"), 72, 77},
      // or a number right-aligned to column 80 behind fewer, but not the operand that
      // the statement in front asks for.
      {carded(z71, "   00050"), 72, 76},
      {carded(z71, "      50"), 72, 79},
      {carded(std::string("      ").append(63, 'Z') + " =", "   00050"), 72, 0},
      {carded(std::string("      ").append(64, 'Z') + "+", " 1234567"), 72, 0},
      {carded(z71, "   0005 "), 72, 0},
      {carded(z71, "   0005X"), 72, 0},
      // Not so: statement text that runs on past column 72, a long name among it,
      {carded(std::string("      A = 1; X = 2").append(44, ' ') + "; XNEW", "= Y"), 72, 0},
      {carded("      A = 1; B = ALPHA + BETA + GAMMA + DELTA + EPSILON + ZETA + ETA +", "  K(1)"),
       72, 0},
      {carded(std::string("      A = 1; B = 2").append(53, ' ') + "Z", "    0050"), 72, 0},
      {carded(std::string("      X = ").append(62, 'A'), "LPHA + 1"), 72, 0},
      {carded(std::string("      X = ").append(62, 'A'), "BC00010"), 72, 0},
      {carded("      X = NPTS + 1", ""), 72, 0},
      // a record that ends behind column 80,
      {carded("      A = 1; B = 2", "PROG0010X"), 72, 0},
      {carded("      A = 1; B = 2", " PROG0010"), 72, 0},
      {carded("      A = 1; B = 2", "KAPPA + LAMBDA"), 72, 0},
      // or a line length that takes in column 73, or none.
      {carded("      X = NPTS", "PROG0010"), 80, 0},
      {carded("      A = 1; B = 2", "PROG0010"), 80, 0},
      {carded("      X = NPTS", "PROG0010"), 0, 0},
  };
  for (const Case& c : cases) {
    const Line line = make_line(c.line);
    const auto length = static_cast<int32_t>(c.line.size());
    std::array<int16_t, kLineWidth> display{};
    display_columns(line.data(), length, display.data());
    EXPECT_EQ(sequence_field_column(line.data(), length, display.data(), c.line_length), c.column)
        << c.line << " (" << c.line_length << ")";
  }
}

}  // namespace
}  // namespace kalvo
