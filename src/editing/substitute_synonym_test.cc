#include "editing/substitute_synonym.h"

#include <gtest/gtest.h>

#include "io/console_capture.h"

#include <algorithm>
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

// The substitution as plainly as it can be said: the new text is the columns in front of
// the occurrence, the synonym and the tail, laid over the line; what the old text covered
// beyond it becomes blanks.
int32_t plain_substitution(Line& line, const Line& target, const Line& synonym, int32_t column) {
  const int32_t length = trimmed_length(line);
  const int32_t target_length = trimmed_length(target);
  const int32_t synonym_length = trimmed_length(synonym);
  if (length - target_length + synonym_length > 255) return -1;
  const std::string old_text(line.data(), static_cast<size_t>(length));
  const std::string new_text = old_text.substr(0, static_cast<size_t>(column - 1)) +
                               std::string(synonym.data(), static_cast<size_t>(synonym_length)) +
                               old_text.substr(static_cast<size_t>(column - 1 + target_length));
  std::fill_n(line.begin(), length, ' ');
  std::copy(new_text.begin(), new_text.end(), line.begin());
  const bool ends_the_line = column - 1 + target_length == length;
  return ends_the_line && column > 1 ? 0 : column + synonym_length;
}

// Every occurrence column of short texts, at the start of the line and where the line
// reaches column 255, with blanks or NULs behind the text.
TEST(SubstituteSynonym, AgreesWithThePlainSubstitutionEverywhere) {
  constexpr char alphabet[] = {'A', ' ', '\0'};
  auto word = [&](int32_t length, int32_t code, char last) {
    std::string text;
    for (int32_t i = 0; i < length; ++i, code /= 3) text += alphabet[code % 3];
    if (length > 0) text.back() = last;  // the text ends where its trimmed length says
    return text;
  };
  const std::string synonyms[] = {"S", " S", "S\0T", "STUVWXY"};
  int32_t compared = 0;
  for (const int32_t offset : {0, 248}) {
    for (const char filler : {' ', '\0'}) {
      for (int32_t length = 1; length <= 6; ++length) {
        int32_t combinations = 1;
        for (int32_t i = 0; i < length; ++i) combinations *= 3;
        for (int32_t code = 0; code < combinations; ++code) {
          Line line;
          line.fill(filler);
          const std::string text = std::string(static_cast<size_t>(offset), 'B') +
                                   word(length, code, length % 2 == 0 ? 'A' : 'C');
          std::copy_n(text.begin(), std::min<size_t>(text.size(), 255), line.begin());
          const int32_t line_length = trimmed_length(line);
          for (const char* target_text : {"A", "C", "AA", "A A", "B"}) {
            const Line target = make_line(target_text);
            const int32_t target_length = trimmed_length(target);
            for (const std::string& synonym_text : synonyms) {
              const Line synonym = make_line(synonym_text);
              // Near the end of a long line only the columns of the short text matter.
              const int32_t first_column = offset > 0 ? offset - 1 : 1;
              for (int32_t column = first_column; column <= line_length - target_length + 1;
                   ++column) {
                Line expected = line;
                const int32_t expected_result =
                    plain_substitution(expected, target, synonym, column);
                Line got = line;
                ASSERT_EQ(substitute_synonym(got, target, synonym, column), expected_result)
                    << testing::PrintToString(text) << " " << target_text << " -> "
                    << testing::PrintToString(synonym_text) << " at " << column;
                ASSERT_EQ(got, expected);
                Line known = line;
                ASSERT_EQ(substitute_synonym(known, line_length, target, target_length, synonym,
                                             trimmed_length(synonym), column),
                          expected_result);
                ASSERT_EQ(known, expected);
                if (expected_result >= 0) {
                  ASSERT_EQ(trimmed_length(known),
                            line_length - target_length + trimmed_length(synonym));
                }
                ++compared;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 20000);
}

}  // namespace
}  // namespace kalvo
