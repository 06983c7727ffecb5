#include "editing/split_statements.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalvo
