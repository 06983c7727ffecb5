/*
 * Pins the exact wording of finding messages against a small synonym table built in memory, so no
 * synonym file is read. Each test builds a Finding from a check, an entry and a value, and
 * compares the whole sentence. A change of wording in append_finding_message therefore has to be
 * made here too.
 */
#include "check/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kalvo {
namespace {

// Two entries with the target N (lines 1 and 2 of kalvo.syn) and one with B2 (line 4).
struct Synonyms {
  // On the heap, so that source.table still points to the table if the struct is moved.
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymSource source;

  Synonyms() {
    table->entries[0].target = make_line("N");
    table->entries[1].target = make_line("N");
    table->entries[2].target = make_line("B2");
    // Set by hand because the entries are filled directly; lookups treat entries at or past count
    // as absent.
    table->count = 3;
    source.name = "kalvo.syn";
    source.table = table.get();
    source.line_of_entry = {1, 2, 4};
    // Has to agree with the targets above: these flags are believed without a look at the table.
    source.target_shared = {true, true, false};
  }
};

// File, line and column stay 0, since the message does not depend on them.
Finding finding(Check check, int32_t entry, int64_t value) {
  Finding f;
  f.check = check;
  f.entry = entry;
  f.value = value;
  return f;
}

// Goes through the openings of the two length checks: a synonym alone, a split alone, both
// together, and neither. Entries 0 and 1 must come with their line, entry 2 without. The length of
// 100000 needs more than 16 bits, so it also shows that a long line length survives the packing
// into the value.
TEST(FindingMessage, NamesWhatMovedTheText) {
  const Synonyms synonyms;
  struct Case {
    Check check;
    int32_t entry;
    int64_t value;
    const char* message;
  };
  const Case cases[] = {
      {Check::line_length, 2, length_value(72, 0, false),
       "synonym 'B2' makes this statement pass column 72; the compiler ignores columns 73 and "
       "beyond"},
      {Check::line_length, -1, length_value(72, ';', false),
       "split from its line at ';', this statement passes column 72; the compiler ignores "
       "columns 73 and beyond"},
      {Check::line_length, 0, length_value(80, '%', false),
       "split from its line at '%' and grown by synonym 'N' defined on line 1 of kalvo.syn, "
       "this statement passes column 80; the compiler ignores columns 81 and beyond"},
      {Check::line_length, -1, length_value(72, 0, false),
       "this statement passes column 72; the compiler ignores columns 73 and beyond"},
      {Check::sequence_field, 2, length_value(72, 0, false),
       "synonym 'B2' makes this statement pass column 72 into the sequence field; the compiler "
       "ignores columns 73 and beyond"},
      {Check::sequence_field, 1, length_value(72, 0, true),
       "synonym 'N' defined on line 2 of kalvo.syn moves the sequence field in front of column "
       "73; the compiler reads it as statement text"},
      {Check::sequence_field, 2, length_value(72, ';', true),
       "split from its line at ';' and shortened by synonym 'B2', the sequence field moves in "
       "front of column 73; the compiler reads it as statement text"},
      {Check::sequence_field, -1, length_value(72, '%', true),
       "split from its line at '%', the sequence field moves in front of column 73; the "
       "compiler reads it as statement text"},
      {Check::sequence_field, -1, length_value(100000, 0, true),
       "the sequence field moves in front of column 100001; the compiler reads it as statement "
       "text"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong message.
  for (const Case& c : cases) {
    EXPECT_EQ(finding_message(finding(c.check, c.entry, c.value), synonyms.source), c.message);
  }
}

// The line must appear whether the shared target is known from the flags or found by comparing
// targets.
TEST(FindingMessage, NamesTheLineOfAnEntryWhoseTargetAnotherHas) {
  Synonyms synonyms;
  const Finding inside = finding(Check::inside_identifier, 1, 0);
  const std::string named =
      "synonym 'N' defined on line 2 of kalvo.syn replaces text inside a longer name or number";
  EXPECT_EQ(finding_message(inside, synonyms.source), named);
  // Without the facts of the synonym file, the table tells.
  synonyms.source.target_shared.clear();
  // With no flags, the scan meets entry 0, which also has the target N, and so gives the same
  // message as before.
  EXPECT_EQ(finding_message(inside, synonyms.source), named);
  // The scan compares B2 with N twice, finds no match and leaves the line out.
  EXPECT_EQ(finding_message(finding(Check::inside_identifier, 2, 0), synonyms.source),
            "synonym 'B2' replaces text inside a longer name or number");
  // Where the message or the place names the entry already, the line is not said twice.
  EXPECT_EQ(finding_message(finding(Check::unused_synonym, 1, 0), synonyms.source),
            "synonym 'N' replaces nothing in the checked files");
  EXPECT_EQ(finding_message(finding(Check::duplicate_target, 0, 0), synonyms.source),
            "target 'N' is already defined on line 1, which replaces it first");
}

}  // namespace
}  // namespace kalvo
