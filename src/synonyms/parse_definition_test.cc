/*
 * Runs parse_definition over tables of definition lines and checks the result code and, for stored
 * texts, the contents of the two slots. The slots start out full of 'Q' and are compared over
 * their whole length, so a column the parser leaves untouched shows as a difference. Accepted
 * lines, faulty lines, blank texts and slots reused after a rejection have a test each.
 */
#include "synonyms/parse_definition.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvo {
namespace {

using namespace std::string_literals;

// Takes the array's full size, so padding and embedded NULs count in a comparison.
std::string all_columns(const Line& line) { return std::string(line.data(), line.size()); }

// Slots as an earlier definition could have left them, so that a stale column shows.
Line stale_slot() {
  Line slot;
  slot.fill('Q');
  return slot;
}

struct DefinitionCase {
  const char* name;
  // A std::string because some lines hold NULs: "\0a\0b\0c"s keeps all six characters, while a
  // plain literal would end at the first.
  std::string line;
  int32_t result;
  // The slot contents for result 0 (and for 20, where both texts are stored).
  std::string target;
  std::string synonym;
};

TEST(ParseDefinitionTest, AcceptedDefinitionsFillBothSlotsWholly) {
  // In "aAbAcaAa" the delimiter 'a' stands in columns 1, 6 and 8, so columns 2 to 5 give "AbAc"
  // and column 7 gives "A".
  const DefinitionCase cases[] = {
      {"plain", "/abc/xyz/", 0, "abc", "xyz"},
      {"blank inside the synonym", "/REAL/DOUBLE PRECISION/", 0, "REAL", "DOUBLE PRECISION"},
      {"nothing behind the third delimiter is examined", "/abc/xyz/more/text", 0, "abc", "xyz"},
      {"an unclosed tail behind the third delimiter", "/abc/xyz/ab", 0, "abc", "xyz"},
      {"leading blanks belong to the target", "/  ab/x/", 0, "  ab", "x"},
      {"trailing blanks are stored behind the text", "/ab  /x  /", 0, "ab", "x"},
      {"a NUL inside a text is copied", "/a\0b/x\0/"s, 0, "a\0b"s, "x\0"s},
      {"a star inside a text is ordinary", "/a*/*b/", 0, "a*", "*b"},
      {"a letter as delimiter", "xaxbx", 0, "a", "b"},
      {"a tab as delimiter", "\tab\tc\t", 0, "ab", "c"},
      {"a blank as delimiter", " a b c", 0, "a", "b"},
      {"a NUL as delimiter", "\0a\0b\0c"s, 0, "a", "b"},
      {"third delimiter in column 255",
       "/" + std::string(126, 'a') + "/" + std::string(126, 'b') + "/", 0, std::string(126, 'a'),
       std::string(126, 'b')},
      {"case is exact: only the same byte delimits", "aAbAcaAa", 0, "AbAc", "A"},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Line target = stale_slot();
    Line synonym = stale_slot();
    EXPECT_EQ(parse_definition(make_line(c.line), target, synonym), c.result);
    EXPECT_EQ(all_columns(target), all_columns(make_line(c.target)));
    EXPECT_EQ(all_columns(synonym), all_columns(make_line(c.synonym)));
  }
}

TEST(ParseDefinitionTest, FaultyLinesGiveTheFirstResultReached) {
  // The codes follow the parser's order of checks: "//" gives 11 because the empty target is seen
  // before the third delimiter is sought, and "/ //" gives 12 because blankness is tested last.
  const DefinitionCase cases[] = {
      {"no second delimiter", "/abc", 2, "", ""},
      {"the delimiter alone", "/", 2, "", ""},
      {"a blank line scans nothing", "", 2, "", ""},
      {"empty target", "//xyz/", 11, "", ""},
      {"empty target before a missing third delimiter", "//", 11, "", ""},
      {"second delimiter is the last character", "/abc/", 3, "", ""},
      {"no third delimiter", "/abc/xyz", 3, "", ""},
      {"second delimiter in column 255", "/" + std::string(253, 'a') + "/", 3, "", ""},
      {"empty synonym", "/abc//", 12, "", ""},
      {"empty synonym is found before the blank target", "/ //", 12, "", ""},
      {"blank target", "/ /xyz/", 20, "", ""},
      {"blank synonym", "/abc/ /", 20, "", ""},
      {"target of NULs", "/\0\0/xyz/"s, 20, "", ""},
      {"blank delimiter: the last blank lies behind the trimmed length", " a b", 3, "", ""},
      {"blank delimiter: two blanks make an empty synonym", " a  b c", 12, "", ""},
      {"blank delimiter: a leading double blank is an empty target", "  a b ", 11, "", ""},
      {"NUL delimiter: the last NUL lies behind the trimmed length", "\0a\0b\0"s, 3, "", ""},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Line target = stale_slot();
    Line synonym = stale_slot();
    EXPECT_EQ(parse_definition(make_line(c.line), target, synonym), c.result);
  }
}

TEST(ParseDefinitionTest, BlankTextIsStoredAsBlanks) {
  Line target = stale_slot();
  Line synonym = stale_slot();
  // Both texts are stored before the blank check returns 20, so the target holds "abc" although
  // the line is rejected.
  ASSERT_EQ(parse_definition(make_line("/abc/  /"), target, synonym), 20);
  EXPECT_EQ(all_columns(target), all_columns(make_line("abc")));
  EXPECT_EQ(trimmed_length(synonym), 0);
}

// The loader parses the next definition into the slots of a rejected one.
TEST(ParseDefinitionTest, NothingOfARejectedLineSurvivesInTheSlots) {
  // The first three give 2, 3 and 12, returned before anything is stored; the last two give 20
  // with both slots already written.
  const char* const rejected[] = {"/abcdefgh", "/abcdefgh/", "/abcdefgh//", "/abcdefgh/   /",
                                  "/   /abcdefgh/"};
  for (const char* first : rejected) {
    SCOPED_TRACE(first);
    Line target = stale_slot();
    Line synonym = stale_slot();
    EXPECT_NE(parse_definition(make_line(first), target, synonym), 0);
    // The same slots go in again without a reset, so "xy" must blank out the rest of an
    // eight-letter text.
    ASSERT_EQ(parse_definition(make_line("/xy/z/"), target, synonym), 0);
    EXPECT_EQ(all_columns(target), all_columns(make_line("xy")));
    EXPECT_EQ(all_columns(synonym), all_columns(make_line("z")));
  }
}

}  // namespace
}  // namespace kalvo
