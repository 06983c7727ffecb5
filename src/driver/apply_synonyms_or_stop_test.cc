/*
 * Checks both outcomes of the wrapper: one test catches the Stop that an overflowing line raises
 * and compares exit status and console bytes, the other lets a line fit and compares the returned
 * length and the text. The first goes through the overload that looks up its own index, the second
 * hands in an index built beforehand.
 */
#include "driver/apply_synonyms_or_stop.h"

#include <gtest/gtest.h>

#include <string>

#include "io/console_capture.h"
#include "io/stop.h"

namespace kalvo {
namespace {

TEST(ApplySynonymsOrStop, LineThatWouldPassColumn255StopsTheRunWithCode2000) {
  struct Case {
    const char* name;
    bool line_open;
    int64_t line_number;
    std::string expected;
  };
  const Case cases[] = {
      {"behind the progress line", true, 7,
       "\r\n\r\nLine     7 truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
      {"as the first record", false, 123456,
       "\r\nLine123456 truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
      {"a record number too wide for its field", true, 1000000,
       "\r\n\r\nLine****** truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
  };
  SynonymTable table;
  table.count = 1;
  table.entries[0] = {make_line("X"), make_line("XX")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleCapture console(c.line_open);
    // 204 columns, and each substitution adds one: 51 of them reach column 255 and the 52nd stops
    // the run.
    Line line = make_line("Y = " + std::string(200, 'X'));
    int exit_status = -1;
    try {
      apply_synonyms_or_stop(line, table, c.line_number);
    } catch (const Stop& stop) {
      exit_status = stop.exit_status;
    }
    // 2000 modulo 256 is 208, as an exit status keeps eight bits.
    EXPECT_EQ(exit_status, 208);
    EXPECT_EQ(console.bytes(), c.expected);
  }
}

TEST(ApplySynonymsOrStop, LineThatFitsIsEditedAndItsLengthReturned) {
  SynonymTable table;
  table.count = 1;
  table.entries[0] = {make_line("ALPHA"), make_line("B")};
  static SynonymIndex index;
  index_synonyms(table, index);
  Line line = make_line("X = ALPHA + ALPHA");
  // 17 columns, less 4 for each of the two substitutions, leave 9.
  EXPECT_EQ(apply_synonyms_or_stop(line, trimmed_length(line), table, index, 1), 9);
  EXPECT_EQ(std::string(line_text(line)), "X = B + B");
}

}  // namespace
}  // namespace kalvo
