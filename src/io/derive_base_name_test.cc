/*
 * Runs a table of arguments through derive_base_name and compares the columns that the returned
 * length covers with the expected name, so a wrong length shows as a wrong name.
 */
#include <gtest/gtest.h>

#include "io/derive_base_name.h"

namespace kalvo {
namespace {

struct BaseNameCase {
  const char* argument;
  const char* base_name;
};

TEST(DeriveBaseNameTest, TheFirstExtensionEndsTheName) {
  // "prog.kvx.kvx" matches first at column 5, giving length 4; ".kvx" matches at column 1, where
  // max(1, 0) keeps one column, hence ".".
  const BaseNameCase cases[] = {
      {"prog", "prog"},
      {"prog.kvx", "prog"},
      {"prog.kvx.kvx", "prog"},
      {"a.kvxb", "a"},
      {"PROG.KVX", "PROG.KVX"},
      {".kvx", "."},
      {".kvxyz", "."},
      {"ab", "ab"},
      {".kv", ".kv"},
      {"x", "x"},
      {"dir/prog.kvx", "dir/prog"},
      {" lead.kvx", " lead"},
      {"a b.kvx", "a b"},
      {"prog.kvx   ", "prog"},
  };
  for (const BaseNameCase& c : cases) {
    const Line argument = make_line(c.argument);
    const int32_t n = derive_base_name(argument);
    EXPECT_EQ(std::string_view(argument.data(), n), c.base_name) << c.argument;
  }
}

}  // namespace
}  // namespace kalvo
