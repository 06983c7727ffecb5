#include "editing/split_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kalvo {
namespace {

using namespace std::string_literals;

constexpr std::array<char, 3> kSeparatorText = {'\r', '\n', '\t'};
constexpr std::array<char, 2> kBreakText = {'\r', '\n'};

std::string a(int32_t n) { return std::string(static_cast<size_t>(n), 'A'); }

struct SplitCase {
  std::string line;
  std::string expected;
  int32_t result;
};

class SplitStatementsCases : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatementsCases, RewritesTheLine) {
  const SplitCase& c = GetParam();
  Line line = make_line(c.line);
  EXPECT_EQ(split_statements(line, ';', '%', kSeparatorText, kBreakText), c.result);
  EXPECT_EQ(std::string(line.data(), line.size()), std::string(line_text(make_line(c.expected))) +
                                                       std::string(255 - c.expected.size(), ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitStatementsCases,
    testing::Values(
        // One blank behind a separator is dropped, and only that one.
        SplitCase{"A = 1; B = 2", "A = 1\r\n\tB = 2", 0},
        SplitCase{"A = 1;  B = 2", "A = 1\r\n\t B = 2", 0},
        SplitCase{"A = 1;B = 2", "A = 1\r\n\tB = 2", 0},
        SplitCase{"A = 1% B = 2", "A = 1\r\n B = 2", 0},
        SplitCase{"A = 1;% B", "A = 1\r\n\t\r\n B", 0},
        SplitCase{"A = 1;; B", "A = 1\r\n\t\r\n\tB", 0}, SplitCase{"A; %B", "A\r\n\t\r\nB", 0},
        SplitCase{"A;\tB", "A\r\n\t\tB", 0}, SplitCase{"A;\0B"s, "A\r\n\t\0B"s, 0},
        SplitCase{" ; X", " \r\n\tX", 0}, SplitCase{"X = 1;", "X = 1\r\n\t", 0},
        SplitCase{";", "\r\n\t", 0}, SplitCase{"%", "\r\n", 0},
        // Plain text: a separator inside a character constant is expanded as well.
        SplitCase{"PRINT *, 'A;B'", "PRINT *, 'A\r\n\tB'", 0},
        // Nothing to do.
        SplitCase{"", "", 0}, SplitCase{"      X = 1", "      X = 1", 0}));

INSTANTIATE_TEST_SUITE_P(LengthLimits, SplitStatementsCases,
                         testing::Values(SplitCase{a(252) + ";", a(252) + "\r\n\t", 0},
                                         SplitCase{a(253) + ";", a(253) + "\r\n", 1},
                                         SplitCase{a(253) + "%", a(253) + "\r\n", 0},
                                         SplitCase{a(254) + "%", a(254) + "\r", 1},
                                         SplitCase{a(251) + ";x", a(251) + "\r\n\tx", 0},
                                         SplitCase{a(252) + ";x", a(252) + "\r\n\t", 1},
                                         SplitCase{a(252) + "; x", a(252) + "\r\n\t", 1},
                                         SplitCase{a(251) + "; x", a(251) + "\r\n\tx", 0},
                                         SplitCase{a(250) + ";;", a(250) + "\r\n\t\r\n", 1},
                                         SplitCase{a(255), a(255), 0}));

TEST(SplitStatements, LeavesTheColumnsBehindTheNewTextAsTheyWere) {
  Line line;
  line.fill('\0');
  line[0] = 'A';
  line[1] = ';';
  line[2] = ' ';
  line[3] = 'B';
  EXPECT_EQ(split_statements(line, ';', '%', kSeparatorText, kBreakText), 0);
  Line expected;
  expected.fill('\0');
  const std::string text = "A\r\n\tB";
  std::copy(text.begin(), text.end(), expected.begin());
  EXPECT_EQ(line, expected);
}

TEST(SplitStatements, UsesTheCharactersTheCallerGives) {
  Line line = make_line("X!Y# Z; W");
  EXPECT_EQ(split_statements(line, '!', '#', {'<', '-', '>'}, {'|', '|'}), 0);
  EXPECT_EQ(line, make_line("X<->Y|| Z; W"));
}

// A cut line from an earlier call must not leak into a shorter line of a later one.
TEST(SplitStatements, BuildsEveryLineAfresh) {
  const std::string long_text = a(253) + ";";
  Line first = make_line(long_text);
  EXPECT_EQ(split_statements(first, ';', '%', kSeparatorText, kBreakText), 1);
  Line second = make_line("B;C");
  EXPECT_EQ(split_statements(second, ';', '%', kSeparatorText, kBreakText), 0);
  EXPECT_EQ(second, make_line("B\r\n\tC"));
}

// The splitting as plainly as it can be said: column by column, character by character
// into a fresh text, then cut after column 255.
int32_t column_by_column_split(Line& line) {
  const int32_t length = trimmed_length(line);
  std::string text;
  bool after_separator = false;
  for (int32_t column = 1; column <= length; ++column) {
    const char c = line[column - 1];
    if (c == ';') {
      text += "\r\n\t";
      after_separator = true;
    } else if (c == '%') {
      text += "\r\n";
      after_separator = false;
    } else if (after_separator && c == ' ') {
      after_separator = false;
    } else {
      after_separator = false;
      text += c;
    }
  }
  const int32_t result = text.size() > 255 ? 1 : 0;
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 255), line.begin());
  return result;
}

TEST(SplitStatements, AgreesWithTheColumnByColumnSplitEverywhere) {
  constexpr char alphabet[] = {';', '%', ' ', 'A', '\0'};
  int32_t compared = 0;
  // Short lines of every combination, at the start of the line and close to its end,
  // with blanks or NULs behind the text.
  for (const int32_t offset : {0, 246, 250}) {
    for (const char filler : {' ', '\0'}) {
      for (int32_t length = 0; length <= 6; ++length) {
        int32_t combinations = 1;
        for (int32_t i = 0; i < length; ++i) combinations *= 5;
        for (int32_t code = 0; code < combinations; ++code) {
          Line line;
          line.fill(filler);
          std::fill_n(line.begin(), offset, 'B');
          for (int32_t i = 0, rest = code; i < length && offset + i < 255; ++i, rest /= 5) {
            line[static_cast<size_t>(offset + i)] = alphabet[rest % 5];
          }
          Line expected = line;
          const int32_t expected_result = column_by_column_split(expected);

          Line plain = line;
          ASSERT_EQ(split_statements(plain, ';', '%', kSeparatorText, kBreakText), expected_result)
              << testing::PrintToString(std::string(line.data(), line.size()));
          ASSERT_EQ(plain, expected) << testing::PrintToString(std::string(line.data(), 255));

          Line known = line;
          int32_t columns = -1;
          ASSERT_EQ(split_statements(known, trimmed_length(line), ';', '%', kSeparatorText,
                                     kBreakText, columns),
                    expected_result);
          ASSERT_EQ(known, expected);
          if (expected_result == 0) {
            ASSERT_EQ(columns, trimmed_length(expected));
          }
          for (int32_t c = columns; c < 255; ++c) {
            ASSERT_TRUE(known[static_cast<size_t>(c)] == ' ' ||
                        known[static_cast<size_t>(c)] == '\0');
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 100000);
}

// A single mark is found in whatever chunk of sixteen columns it stands, and a line
// without one is left as it is, whatever its length; columns behind the text do not count.
TEST(SplitStatements, FindsALoneMarkAtEveryColumn) {
  for (int32_t length = 1; length <= 70; ++length) {
    for (int32_t mark = -1; mark < length; ++mark) {
      for (const char c : {';', '%'}) {
        Line line = make_line(std::string(static_cast<size_t>(length), 'A'));
        if (mark >= 0) line[static_cast<size_t>(mark)] = c;
        Line expected = line;
        column_by_column_split(expected);
        // A mark behind the text is not part of it: it stays, or the new text covers it.
        line[static_cast<size_t>(length)] = c;
        if (mark < 0) expected[static_cast<size_t>(length)] = c;
        int32_t columns = -1;
        ASSERT_EQ(split_statements(line, length, ';', '%', kSeparatorText, kBreakText, columns), 0);
        ASSERT_EQ(line, expected) << "length " << length << ", mark at " << mark;
        ASSERT_EQ(columns, length + (mark < 0 ? 0 : c == ';' ? 2 : 1));
      }
    }
  }
}

// Where each new column came from: every column of an expansion names its mark, a dropped
// blank names none, and the text and its map are those of the plain split.
TEST(SplitStatements, MapsEachNewColumnToTheOldOne) {
  struct Case {
    std::string text;
    std::vector<int16_t> map;
    int32_t result;
  };
  const Case cases[] = {
      {"AB", {1, 2}, 0},
      {"A; B", {1, 2, 2, 2, 4}, 0},
      {"A;  B", {1, 2, 2, 2, 4, 5}, 0},
      {"A%B;", {1, 2, 2, 3, 4, 4, 4}, 0},
      {";;", {1, 1, 1, 2, 2, 2}, 0},
  };
  for (const Case& c : cases) {
    Line line = make_line(c.text);
    SplitColumnMap map{};
    int32_t columns = 0;
    EXPECT_EQ(split_statements(line, static_cast<int32_t>(c.text.size()), ';', '%',
                               {'\r', '\n', '\t'}, {'\r', '\n'}, columns, map),
              c.result);
    EXPECT_EQ(std::vector<int16_t>(map.begin(), map.begin() + columns), c.map) << c.text;
  }
  // Cut inside an expansion: the map is filled to column 255.
  const std::string long_text = std::string(253, 'A') + ";";
  Line line = make_line(long_text);
  Line plain = line;
  SplitColumnMap map{};
  int32_t columns = 0;
  int32_t plain_columns = 0;
  EXPECT_EQ(split_statements(line, 254, ';', '%', {'\r', '\n', '\t'}, {'\r', '\n'}, columns, map),
            1);
  EXPECT_EQ(split_statements(plain, 254, ';', '%', {'\r', '\n', '\t'}, {'\r', '\n'}, plain_columns),
            1);
  EXPECT_EQ(line, plain);
  EXPECT_EQ(columns, 255);
  EXPECT_EQ(map[252], 253);
  EXPECT_EQ(map[253], 254);
  EXPECT_EQ(map[254], 254);
}

}  // namespace
}  // namespace kalvo
