#include "line.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace kalvo {
namespace {

TEST(TrimmedLengthTest, BlanksAndNulsAtTheEndDoNotCount) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    int32_t length;
  } const cases[] = {
      {"", 0},
      {"     ", 0},
      {"\0\0 \0"s, 0},
      {"a", 1},
      {"  a  ", 3},
      {"a\0 \0"s, 1},
      {"a\t", 2},
      {"a \0b"s, 4},
      {std::string(255, 'x'), 255},
      {std::string(254, ' ') + "y", 255},
      {"z" + std::string(200, ' ') + "\t", 202},
      {std::string(9, ' ') + "\x20\x01", 11},  // a control byte is no blank
      {std::string(16, ' ') + "\xa0", 17},     // blank but for a high bit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimmed_length(make_line(c.text)), c.length) << c.text;
  }
}

// The last filled column wherever it stands, with blanks or NULs (or both) behind it,
// and from every start column at or behind it.
TEST(TrimmedLengthTest, FindsTheLastFilledColumnAnywhere) {
  for (const char last : {'x', '\t', '\x01', '\xa0', '\xdf'}) {
    for (int32_t column = 0; column <= 255; ++column) {
      Line text;
      for (size_t i = 0; i < text.size(); ++i) text[i] = i % 3 == 0 ? '\0' : ' ';
      if (column > 0) text[static_cast<size_t>(column - 1)] = last;
      if (column > 1) text[0] = 'y';
      ASSERT_EQ(trimmed_length(text), column) << "column " << column;
      for (int32_t start = column; start <= 255; ++start) {
        ASSERT_EQ(trimmed_length(text, start), column) << "column " << column << " from " << start;
      }
    }
  }
}

// Every range of a buffer in which either byte stands at any place, once or twice.
TEST(FindEitherTest, FindsTheFirstOfTheTwoBytesInTheRange) {
  char buffer[80];
  for (int32_t length = 0; length <= 48; ++length) {
    for (int32_t first = -1; first < length; ++first) {
      for (int32_t second = first; second < length; ++second) {
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        // Bytes just outside the range must not count.
        buffer[0] = ';';
        buffer[length + 9] = '%';
        char* const from = buffer + 8;
        if (first >= 0) from[first] = '%';
        if (second > first) from[second] = ';';
        const char* expected = first >= 0 ? from + first : nullptr;
        if (first < 0 && second >= 0) expected = from + second;
        ASSERT_EQ(find_either(from, from + length, ';', '%'), expected)
            << "length " << length << " at " << first << " and " << second;
      }
    }
  }
}

}  // namespace
}  // namespace kalvo
