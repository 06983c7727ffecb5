/*
 * Runs small tables over single lines through the overload that takes only line, table and record
 * number. The first test compares whole edited lines, which pins down the order of entries and
 * where the search resumes. The second overflows a line and compares the exit status and console
 * bytes of the stop.
 */
#include "driver/apply_synonyms.h"

#include <gtest/gtest.h>

#include "io/console_capture.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "io/console.h"
#include "io/stop.h"

namespace kalvo {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The order of the pairs becomes the table order. Pass at most kMaxSynonyms pairs, as the index is
// not checked here.
SynonymTable make_table(const Entries& entries) {
  SynonymTable table;
  table.count = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    table.entries[i] = {make_line(entries[i].first), make_line(entries[i].second)};
  }
  return table;
}

// Takes in the columns behind the text too, so characters left over after a shortening
// substitution make the comparison fail.
std::string all_columns(const Line& line) { return std::string(line.data(), line.size()); }

struct PipelineCase {
  const char* name;
  Entries entries;
  std::string line;
  std::string expected;
};

TEST(ApplySynonyms, AppliesTheEntriesInTableOrder) {
  // With AA to A, the first match in AAAA leaves AAA and the search resumes at column 2, behind
  // the inserted A; the match there leaves AA. In the last case 250 columns grow by 5 to exactly
  // 255.
  const PipelineCase cases[] = {
      {"a later entry sees what an earlier one inserted", {{"A", "AB"}, {"B", "C"}}, "A", "AC"},
      {"an earlier entry never sees what a later one inserts",
       {{"B", "C"}, {"A", "AB"}},
       "A",
       "AB"},
      {"a synonym holding its own target ends", {{"X", "XX"}}, "XXX", "XXXXXX"},
      {"the search goes on behind the inserted synonym", {{"A", "BA"}}, "AAA", "BABABA"},
      {"a shrinking entry is not applied to its own result", {{"AA", "A"}}, "AAAA", "AA"},
      {"every occurrence", {{"ALPHA", "B"}}, "X = ALPHA + ALPHA", "X = B + B"},
      {"no occurrence", {{"ALPHA", "B"}}, "X = BETA; Y = 1", "X = BETA; Y = 1"},
      {"empty table", {}, "X = ALPHA", "X = ALPHA"},
      {"growing to exactly 255 columns",
       {{"X", "ABCDEF"}},
       "X" + std::string(249, 'Y'),
       "ABCDEF" + std::string(249, 'Y')},
  };
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SynonymTable table = make_table(c.entries);
    Line line = make_line(c.line);
    apply_synonyms(line, table, 1);
    EXPECT_EQ(all_columns(line), all_columns(make_line(c.expected)));
  }
}

TEST(ApplySynonyms, LineThatWouldPassColumn255StopsTheRunWithCode2000) {
  struct Case {
    const char* name;
    bool line_open;
    int64_t line_number;
    std::string expected;
  };
  // An open console line costs one more CR LF in front. The number has six columns: 7 gets five
  // blanks, 123456 fills them, 1000000 needs seven and shows as asterisks.
  const Case cases[] = {
      {"behind the progress line", true, 7,
       "\r\n\r\nLine     7 truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
      {"as the first record", false, 123456,
       "\r\nLine123456 truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
      {"a record number too wide for its field", true, 1000000,
       "\r\n\r\nLine****** truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n"},
  };
  const SynonymTable table = make_table({{"X", "XX"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleCapture console(c.line_open);
    Line line = make_line("Y = " + std::string(200, 'X'));
    // Stays -1 when no Stop is thrown, so a run that wrongly goes on fails the check below.
    int exit_status = -1;
    try {
      apply_synonyms(line, table, c.line_number);
    } catch (const Stop& stop) {
      exit_status = stop.exit_status;
    }
    EXPECT_EQ(exit_status, 208);
    EXPECT_EQ(console.bytes(), c.expected);
  }
}

}  // namespace
}  // namespace kalvo
