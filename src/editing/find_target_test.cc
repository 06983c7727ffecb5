#include "editing/find_target.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kalvo {
namespace {

using namespace std::string_literals;

struct SearchCase {
  std::string line;
  std::string target;
  int32_t start;
  int32_t expected;
};

class FindTargetCases : public testing::TestWithParam<SearchCase> {};

TEST_P(FindTargetCases, FindsTheOccurrenceWhereTheSearchStops) {
  const SearchCase& c = GetParam();
  const Line line = make_line(c.line);
  const Line target = make_line(c.target);
  EXPECT_EQ(find_target(line, target, c.start), c.expected);
  EXPECT_EQ(line, make_line(c.line));
  EXPECT_EQ(target, make_line(c.target));
}

INSTANTIATE_TEST_SUITE_P(
    Search, FindTargetCases,
    testing::Values(
        // Each occurrence in turn, from the columns the pipeline passes.
        SearchCase{"X = ALPHA + ALPHA", "ALPHA", 1, 5},
        SearchCase{"X = ALPHA + ALPHA", "ALPHA", 5, 5},
        SearchCase{"X = ALPHA + ALPHA", "ALPHA", 6, 13},
        SearchCase{"X = ALPHA + ALPHA", "ALPHA", 13, 13},
        SearchCase{"X = ALPHA + ALPHA", "ALPHA", 14, 0},
        // No word boundaries and no quotes.
        SearchCase{"CALL FOO(FOOBAR)", "FOO", 1, 6}, SearchCase{"CALL FOO(FOOBAR)", "FOO", 9, 10},
        SearchCase{"PRINT *, 'ALPHA'", "ALPHA", 1, 11},
        // Exact case, leading blanks belong to the target, trailing blanks do not.
        SearchCase{"ab", "AB", 1, 0}, SearchCase{"A B", " B", 1, 2}, SearchCase{"XABY", "AB", 1, 2},
        // Resumption behind the failing column hides occurrences inside a failed match.
        SearchCase{"AAB", "AB", 1, 0}, SearchCase{"ABABC", "ABC", 1, 0},
        SearchCase{"IIFX = 1", "IFX", 1, 0}, SearchCase{"IIFX = IFX", "IFX", 1, 8},
        SearchCase{"ABAB", "AB", 2, 3},
        // Room tests at the end of the text.
        SearchCase{"X = A", "A", 5, 5}, SearchCase{"X = A", "A", 6, 0},
        SearchCase{"X = A", "A", 255, 0}, SearchCase{"X = AB", "ABC", 1, 0},
        SearchCase{"", "A", 1, 0}, SearchCase{"", " A", 1, 0}, SearchCase{"   ", "A", 255, 0},
        // NUL and tab are ordinary characters inside the text; trailing NULs lie beyond it.
        SearchCase{"A\0B"s, "\0B"s, 1, 2}, SearchCase{"A\0B"s, " B", 1, 0},
        SearchCase{"A B", "\0B"s, 1, 0}, SearchCase{"X = A\0\0\0"s, "A", 1, 5},
        SearchCase{"X = A\0\0\0"s, "A", 6, 0}, SearchCase{"A\tB", "\tB", 1, 2},
        SearchCase{"A\tB", " B", 1, 0},
        // The whole width of the line.
        SearchCase{std::string(255, 'A'), std::string(255, 'A'), 1, 1},
        SearchCase{std::string(255, 'A'), std::string(254, 'A') + "B", 1, 0},
        SearchCase{std::string(254, 'B') + "A", "A", 1, 255},
        SearchCase{std::string(254, 'B') + "A", "A", 255, 255},
        // Targets whose first character stands nowhere else in them: a first part of the
        // target right in front of an occurrence hides it, and only then.
        SearchCase{"XSXSTP", "XSTP", 1, 0}, SearchCase{"XSXSTP", "XSTP", 2, 3},
        SearchCase{"XSTXSTP", "XSTP", 1, 0}, SearchCase{"XXSTP", "XSTP", 1, 0},
        SearchCase{"XST XSTP", "XSTP", 1, 5}, SearchCase{"@T1@T12@ X", "@T12@", 1, 0},
        SearchCase{"@T1 @T12@", "@T12@", 1, 5}, SearchCase{"@T12 @T12@", "@T12@", 1, 6},
        SearchCase{std::string(250, 'Y') + "XSTP", "XSTP", 1, 251},
        SearchCase{std::string(238, 'Y') + "XSTX" + std::string(12, 'Y') + "XSTP", "XSTP", 1, 0},
        SearchCase{std::string(238, 'Y') + "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", 1, 239},
        SearchCase{std::string(237, 'Y') + "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR", 1, 238},
        // Arguments the pipeline never passes must not fail.
        SearchCase{"X = A", "", 1, 0}, SearchCase{"X = A", "\0\0"s, 1, 0},
        SearchCase{"X = A", "A", 0, 0}, SearchCase{"X = A", "A", 1000, 0}));

// The same search column by column, without the memchr scan: the reference for the fast one.
int32_t literal_search(const Line& line, const Line& target, int32_t start) {
  const int32_t l = trimmed_length(line);
  const int32_t t = trimmed_length(target);
  int32_t s = start;
  for (;;) {
    if (l - s + 1 < t) return 0;
    int32_t p = 0;
    for (int32_t col = s; col <= l; ++col) {
      if (line[col - 1] == target[0]) {
        p = col;
        break;
      }
    }
    if (p == 0) return 0;
    if (l - p + 1 < t) return 0;
    int32_t m = 0;
    for (int32_t k = 2; k <= t; ++k) {
      if (target[k - 1] != line[p + k - 2]) {
        m = p + k - 1;
        break;
      }
    }
    if (m == 0) return p;
    s = m + 1;
  }
}

// Every line of up to six characters from a small alphabet, every target of up to three,
// every start, both at the beginning of the line and against column 255.
TEST(FindTarget, AgreesWithTheColumnByColumnSearchEverywhere) {
  constexpr char alphabet[] = {'A', 'B', ' ', '\0'};
  auto word = [&](int32_t length, int32_t code) {
    std::string text;
    for (int32_t i = 0; i < length; ++i, code /= 4) text += alphabet[code % 4];
    return text;
  };
  auto count = [](int32_t length) {
    int32_t n = 1;
    for (int32_t i = 0; i < length; ++i) n *= 4;
    return n;
  };
  int32_t compared = 0;
  for (const int32_t offset : {0, 249}) {
    for (int32_t line_length = 0; line_length <= 6; ++line_length) {
      for (int32_t line_code = 0; line_code < count(line_length); ++line_code) {
        const Line line = make_line(std::string(offset, 'C') + word(line_length, line_code));
        for (int32_t target_length = 1; target_length <= 3; ++target_length) {
          for (int32_t target_code = 0; target_code < count(target_length); ++target_code) {
            const Line target = make_line(word(target_length, target_code));
            if (trimmed_length(target) == 0) continue;
            for (int32_t start = 1; start <= offset + line_length + 2; ++start) {
              if (offset > 0 && start > 1 && start <= offset) continue;
              ASSERT_EQ(find_target(line, target, start), literal_search(line, target, start))
                  << "line " << testing::PrintToString(line_text(line)) << " target "
                  << testing::PrintToString(line_text(target)) << " start " << start;
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000000);
}

// Every line of up to ten characters of two letters, every target of four to six, every
// start, at the beginning of the line and against column 255: targets whose first letter
// comes again inside them and targets where it does not.
TEST(FindTarget, AgreesWithTheColumnByColumnSearchOnLongerTargets) {
  auto word = [](int32_t length, int32_t code) {
    std::string text;
    for (int32_t i = 0; i < length; ++i, code /= 2) text += (code % 2 == 0 ? 'A' : 'B');
    return text;
  };
  int32_t compared = 0;
  for (const int32_t offset : {0, 245}) {
    for (int32_t line_length = 0; line_length <= 10; ++line_length) {
      for (int32_t line_code = 0; line_code < (1 << line_length); ++line_code) {
        const Line line = make_line(std::string(offset, 'C') + word(line_length, line_code));
        for (int32_t target_length = 4; target_length <= 6; ++target_length) {
          for (int32_t target_code = 0; target_code < (1 << target_length); ++target_code) {
            const Line target = make_line(word(target_length, target_code));
            for (int32_t start = offset == 0 ? 1 : offset; start <= offset + line_length + 1;
                 ++start) {
              ASSERT_EQ(find_target(line, target, start), literal_search(line, target, start))
                  << "line " << testing::PrintToString(line_text(line)) << " target "
                  << testing::PrintToString(line_text(target)) << " start " << start;
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000000);
}

}  // namespace
}  // namespace kalvo
