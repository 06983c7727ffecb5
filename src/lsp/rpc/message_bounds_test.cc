/*
 * Checks beyond_bounds() with each limit met exactly and then passed by one. Other cases put
 * brackets, commas and escapes inside strings, where they must not count.
 */
#include "lsp/rpc/message_bounds.h"

#include <string>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

std::string nested(int levels) {
  return std::string(static_cast<size_t>(levels), '[') +
         std::string(static_cast<size_t>(levels), ']');
}

// An array of zeros that counts as `n`: the array and n - 1 commas.
std::string counted(size_t n) {
  // counted(3) gives [0,0,0]. The smallest useful n is 1, as 0 gives the same [0].
  std::string text = "[";
  for (size_t k = 1; k < n; ++k) text += "0,";
  return text + "0]";
}

TEST(BeyondBounds, DepthAndValuesCountedOutsideStrings) {
  const std::string too_deep = "the message nests arrays and objects deeper than 64 levels";
  const std::string too_many = "the message holds more than 1048576 values";
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  };
  // Depth is what is open at once, so 40 levels twice in a row stay at 40. In the escaped
  // backslash case the string closes, and the outer array with 64 more makes 65.
  const Case cases[] = {
      {"64 levels", nested(64), ""},
      {"65 levels", nested(65), too_deep},
      {"65 levels of objects and arrays", "{\"a\":" + nested(64) + "}", too_deep},
      {"levels one after the other", nested(40) + nested(40), ""},
      {"brackets in a string", "[\"" + std::string(100, '[') + "\"]", ""},
      {"an escaped quote does not end the string", "[\"\\\"" + std::string(100, '{') + "\"]", ""},
      {"an escaped backslash does", "[\"\\\\\"," + nested(64) + "]", too_deep},
      {"commas in a string", "[\"" + std::string(kMaxValues * 2, ',') + "\"]", ""},
      {"as many values as may be", counted(kMaxValues), ""},
      {"one more", counted(kMaxValues + 1), too_many},
      {"no JSON: left to the parser", "]]]}}}[", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(beyond_bounds(c.body), c.expected) << c.name;
}

}  // namespace
}  // namespace kalvo::lsp
