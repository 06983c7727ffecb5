#include "editing/substitute_synonym.h"

#include <gtest/gtest.h>

#include "io/console_capture.h"

#include <cstdio>
#include <string>

#include "io/console.h"
#include "io/stop.h"

namespace kalvo {
namespace {

std::string x(int32_t n, char c = 'X') { return std::string(static_cast<size_t>(n), c); }

std::string all_columns(const Line& line) { return std::string(line.data(), line.size()); }

struct SubstitutionCase {
  std::string line;
  std::string target;
  std::string synonym;
  int32_t column;
  std::string expected;
  int32_t result;
};

class SubstituteSynonymCases : public testing::TestWithParam<SubstitutionCase> {};

TEST_P(SubstituteSynonymCases, ReplacesTheOccurrence) {
  const SubstitutionCase& c = GetParam();
  Line line = make_line(c.line);
  const Line target = make_line(c.target);
  const Line synonym = make_line(c.synonym);
  EXPECT_EQ(substitute_synonym(line, target, synonym, c.column), c.result);
  EXPECT_EQ(all_columns(line), all_columns(make_line(c.expected)));
  EXPECT_EQ(target, make_line(c.target));
  EXPECT_EQ(synonym, make_line(c.synonym));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SubstituteSynonymCases,
    testing::Values(
        // At column 1 the tail moves left or right.
        SubstitutionCase{"ALPHA = 1", "ALPHA", "B", 1, "B = 1", 2},
        SubstitutionCase{"ALPHA = 1", "ALPHA", "BETAGAMMA", 1, "BETAGAMMA = 1", 10},
        // Inside the line.
        SubstitutionCase{"X = ALPHA + 1", "ALPHA", "B", 5, "X = B + 1", 6},
        SubstitutionCase{"X = ALPHA + 1", "ALPHA", "BETAGAMMA", 5, "X = BETAGAMMA + 1", 14},
        // An occurrence that ends the line ends the search, except at column 1.
        SubstitutionCase{"X = ALPHA", "ALPHA", "B", 5, "X = B", 0},
        SubstitutionCase{"X = ALPHA", "ALPHA", "BETAGAMMA", 5, "X = BETAGAMMA", 0},
        SubstitutionCase{"ALPHA", "ALPHA", "B", 1, "B", 2},
        SubstitutionCase{"A", "A", "BCD", 1, "BCD", 4},
        // Leading and inner blanks of the synonym are inserted, trailing ones are not.
        SubstitutionCase{"X = A", "A", " Y", 5, "X =  Y", 0},
        SubstitutionCase{"X = A + 1", "A", "Y   ", 5, "X = Y + 1", 6},
        SubstitutionCase{"CALL A B(1)", "A B", "X  Y", 6, "CALL X  Y(1)", 10},
        // The next search starts behind the inserted text.
        SubstitutionCase{"AB", "A", "A", 1, "AB", 2},
        // The columns are replaced whatever they hold.
        SubstitutionCase{"X = A", "A", "A", 4, "X =AA", 5}));

INSTANTIATE_TEST_SUITE_P(
    LengthLimits, SubstituteSynonymCases,
    testing::Values(SubstitutionCase{x(250), "X", "ABCDEFG", 1, x(250), -1},
                    SubstitutionCase{x(250), "X", "ABCDEF", 1, "ABCDEF" + x(249), 7},
                    SubstitutionCase{x(250), "X", "ABCDEF", 100, x(99) + "ABCDEF" + x(150), 106},
                    SubstitutionCase{x(250), "X", "ABCDEF", 250, x(249) + "ABCDEF", 0},
                    SubstitutionCase{x(255), x(255), "B", 1, "B", 2},
                    SubstitutionCase{x(255), "X", "X", 255, x(255), 0},
                    SubstitutionCase{x(255), "X", "YZ", 255, x(255), -1}));

// Behind the line's text may stand NULs; only the columns of the old and the new text
// are written, and those of the old text that the new one no longer covers become blanks.
TEST(SubstituteSynonym, TouchesNoColumnBehindTheOldAndTheNewText) {
  struct Case {
    const char* synonym;
    std::string expected;
    int32_t result;
  };
  const Case cases[] = {
      {"B", std::string("X = B + 1    ") + x(242, '\0'), 6},
      {"BETAGAMMA", std::string("X = BETAGAMMA + 1") + x(238, '\0'), 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.synonym);
    Line line;
    line.fill('\0');
    const std::string text = "X = ALPHA + 1";
    std::copy(text.begin(), text.end(), line.begin());
    EXPECT_EQ(substitute_synonym(line, make_line("ALPHA"), make_line(c.synonym), 5), c.result);
    EXPECT_EQ(all_columns(line), c.expected);
  }
}

TEST(SubstituteSynonym, ColumnThatContradictsTheLineEndsTheRunWithTheDump) {
  struct Case {
    const char* name;
    std::string line;
    std::string target;
    std::string synonym;
    int32_t column;
    std::string expected;
  };
  const Case cases[] = {
      {"occurrence past the end of the text", "X = ALPHA", "ALPHA", "B", 6,
       "Debugging information:"
       "\r\nCurrent column:          6"
       "\r\nLength:          9 line:X = ALPHA"
       "\r\nLength:          5 pattern:ALPHA"
       "\r\nLength:          1 substitution:B"
       "\r\nProgram damaged or internal program error."
       "\r\nReturn code 5000\r\n\r\n"},
      // The line is one text item and continues on a new console line where the room ends.
      {"long line", x(100), "XY", "Z", 100,
       "Debugging information:"
       "\r\nCurrent column:        100"
       "\r\nLength:        100 line:" +
           x(55) + "\r\n" + x(45) +
           "\r\nLength:          2 pattern:XY"
           "\r\nLength:          1 substitution:Z"
           "\r\nProgram damaged or internal program error."
           "\r\nReturn code 5000\r\n\r\n"},
      {"no column in front of column 1", "A", "A", "B", 0,
       "Debugging information:"
       "\r\nCurrent column:          0"
       "\r\nLength:          1 line:A"
       "\r\nLength:          1 pattern:A"
       "\r\nLength:          1 substitution:B"
       "\r\nProgram damaged or internal program error."
       "\r\nReturn code 5000\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleCapture console;
    Line line = make_line(c.line);
    int exit_status = -1;
    try {
      substitute_synonym(line, make_line(c.target), make_line(c.synonym), c.column);
    } catch (const Stop& stop) {
      exit_status = stop.exit_status;
    }
    EXPECT_EQ(exit_status, 136);
    EXPECT_EQ(console.bytes(), c.expected);
    EXPECT_EQ(all_columns(line), all_columns(make_line(c.line)));
  }
}

// The length test comes first: a column that contradicts the line gives -1, silently,
// when the synonym would not fit anyway.
TEST(SubstituteSynonym, TooLongWinsOverAContradictingColumn) {
  const ConsoleCapture console;
  Line line = make_line(x(250));
  EXPECT_EQ(substitute_synonym(line, make_line("X"), make_line("ABCDEFG"), 251), -1);
  EXPECT_EQ(all_columns(line), all_columns(make_line(x(250))));
  EXPECT_EQ(console.bytes(), "");
}

}  // namespace
}  // namespace kalvo
