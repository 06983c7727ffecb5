/*
 * Checks the exact wording that finding_message and append_finding_note give for findings built by
 * hand, so no file is read and no check is run. The Synonyms fixture stands in for a loaded
 * synonym file: a finding's entry indexes its table, and its source supplies names and line
 * numbers. finding() fills in what the messages depend on, with value packed by length_value or
 * rejection_value where the check needs it. The note test also sets the finding's place and passes
 * the text of its line. Each table row is one finding with its expected text.
 */
#include "check/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kalvo {
namespace {

// Two entries with the target N (lines 1 and 2 of kalvo.syn) and one with B2 (line 4).
struct Synonyms {
  // Owns the table that source.table points to without owning it. The table must therefore live as
  // long as source is used, which holding both in one fixture ensures.
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymSource source;

  Synonyms() {
    table->entries[0].target = make_line("N");
    table->entries[1].target = make_line("N");
    table->entries[2].target = make_line("B2");
    table->count = 3;
    source.name = "kalvo.syn";
    source.table = table.get();
    source.line_of_entry = {1, 2, 4};
    // True for entries 0 and 1, as both have the target N. Naming 'N' alone would not tell them
    // apart, so messages about them add the line; 'B2' needs none.
    source.target_shared = {true, true, false};
  }
};

// An entry of -1 means that no synonym is involved. File, line and column keep their defaults,
// since the message tests expect nothing that depends on them.
Finding finding(Check check, int32_t entry, int64_t value) {
  Finding f;
  f.check = check;
  f.entry = entry;
  f.value = value;
  return f;
}

TEST(FindingMessage, NamesWhatMovedTheText) {
  const Synonyms synonyms;
  struct Case {
    Check check;
    int32_t entry;
    int64_t value;
    const char* message;
  };
  // length_value packs the line length, the character the line was split at (0 for none) and
  // whether the sequence field moved forward. The rows combine split and synonym, each alone, and
  // neither. The first ignored column is the length plus one: 72 gives 73. The length 100000 does
  // not fit in 16 bits, so the packing must leave it more room than that.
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
  for (const Case& c : cases) {
    EXPECT_EQ(finding_message(finding(c.check, c.entry, c.value), synonyms.source), c.message);
  }
}

TEST(FindingMessage, NamesTheLineOfAnEntryWhoseTargetAnotherHas) {
  // Not const, unlike in the other tests, because target_shared is emptied halfway through.
  Synonyms synonyms;
  const Finding inside = finding(Check::inside_identifier, 1, 0);
  const std::string named =
      "synonym 'N' defined on line 2 of kalvo.syn replaces text inside a longer name or number";
  EXPECT_EQ(finding_message(inside, synonyms.source), named);
  // Without the facts of the synonym file, the table tells.
  synonyms.source.target_shared.clear();
  EXPECT_EQ(finding_message(inside, synonyms.source), named);
  EXPECT_EQ(finding_message(finding(Check::inside_identifier, 2, 0), synonyms.source),
            "synonym 'B2' replaces text inside a longer name or number");
  // Where the message or the place names the entry already, the line is not said twice.
  EXPECT_EQ(finding_message(finding(Check::unused_synonym, 1, 0), synonyms.source),
            "synonym 'N' replaces nothing in the checked files");
  EXPECT_EQ(finding_message(finding(Check::duplicate_target, 0, 0), synonyms.source),
            "target 'N' is already defined on line 1, which replaces it first");
}

TEST(FindingMessage, SaysWhatKalvoTookAsTheDelimiterOfARejectedLine) {
  const Synonyms synonyms;
  struct Case {
    int64_t value;
    const char* message;
  };
  // The first argument of rejection_value selects the reason: 2 or 3 for a missing delimiter, 11
  // or 12 for an empty target or synonym, 20 for blanks. The second is the character taken as the
  // delimiter, and the third tells a byte order mark. '\xEF' is negative where char is signed, yet
  // must still be printed as the one byte \xEF.
  const Case cases[] = {
      {rejection_value(3, 'N', false),
       "kalvo rejects this definition: 3-d delimiter not found: 'N' in column 1 is taken as the "
       "delimiter and comes only once more; a definition has the form /target/synonym/"},
      {rejection_value(2, '\t', false),
       "kalvo rejects this definition: 2-d delimiter not found: '\\x09' in column 1 is taken as "
       "the delimiter and does not come again; a definition has the form /target/synonym/"},
      {rejection_value(2, '\xEF', true),
       "kalvo rejects this definition: 2-d delimiter not found: the file begins with a UTF-8 "
       "byte order mark, whose first byte '\\xEF' is taken as the delimiter; a definition has "
       "the form /target/synonym/"},
      {rejection_value(11, '/', false),
       "kalvo rejects this definition: target not found: the second delimiter '/' stands right "
       "behind the first, so the target is empty; a definition has the form /target/synonym/"},
      {rejection_value(12, '#', false),
       "kalvo rejects this definition: synonym not found: the third delimiter '#' stands right "
       "behind the second, so the synonym is empty; a definition has the form /target/synonym/"},
      {rejection_value(20, '/', false),
       "kalvo rejects this definition: blank target or synonym: the target or the synonym "
       "between the delimiters '/' holds only blanks; a definition has the form "
       "/target/synonym/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finding_message(finding(Check::rejected_definition, -1, c.value), synonyms.source),
              c.message);
  }
}

TEST(FindingNote, TellsAPlainFixOrTheSecondPlace) {
  const Synonyms synonyms;
  struct Case {
    // This member hides the function finding() only inside Case, so the calls in the table below
    // still reach the function.
    Finding finding;
    const char* line;
    const char* note;  // null for none
    NotePlace place;
  };
  // Takes the finding by value and returns the changed copy. File 0 is the synonym file and file 1
  // the first input.
  auto at = [](Finding f, int32_t file, int64_t line, int64_t column) {
    f.file = file;
    f.line = line;
    f.column = column;
    return f;
  };
  const char* const without_mark =
      "save the file without a byte order mark (as UTF-8 without BOM, or as ASCII)";
  const Case cases[] = {
      // The earlier definition, in the synonym file.
      {at(finding(Check::duplicate_target, 0, 0), 0, 2, 2),
       "/N/M/",
       "'N' is first defined here",
       {0, 1, 2}},
      {at(finding(Check::chained_synonym, 2, 0), 0, 1, 4),
       "/N/B2/",
       "the entry of 'B2' that rewrites it",
       {0, 4, 2}},
      // A definition written without its delimiters.
      {at(finding(Check::rejected_definition, -1, rejection_value(2, 'N', false)), 0, 3, 1),
       "NPTS 100",
       "to replace 'NPTS' by '100', write /NPTS/100/",
       {0, 3, 1}},
      {at(finding(Check::rejected_definition, -1, rejection_value(3, 'N', false)), 0, 3, 1),
       "NPTS = 100",
       "to replace 'NPTS' by '100', write /NPTS/100/",
       {0, 3, 1}},
      {at(finding(Check::rejected_definition, -1, rejection_value(3, 'N', false)), 0, 3, 1),
       "NPTS N 100",
       nullptr,
       {}},
      {at(finding(Check::rejected_definition, -1, rejection_value(2, '/', false)), 0, 3, 1),
       "/NPTS 100",
       nullptr,
       {}},
      {at(finding(Check::rejected_definition, -1, rejection_value(11, '/', false)), 0, 3, 1),
       "//NPTS/",
       nullptr,
       {}},
      {at(finding(Check::rejected_definition, -1, rejection_value(2, '\xEF', true)), 0, 1, 1),
       "\xEF\xBB\xBF/N/100/",
       without_mark,
       {0, 1, 1}},
      {at(finding(Check::byte_order_mark, -1, 0), 1, 1, 1),
       "\xEF\xBB\xBF      X = 1",
       without_mark,
       {1, 1, 1}},
      {at(finding(Check::tab_continuation, -1, '1'), 1, 5, 12),
       "      N = 0;10 CONTINUE",
       "a label cannot follow ';': give this statement a line of its own",
       {1, 5, 12}},
      // Where the fix is no one thing, none.
      {at(finding(Check::inside_identifier, 2, 0), 1, 2, 9), "      X = AB2", nullptr, {}},
      {at(finding(Check::split_in_string, -1, 0), 1, 2, 9), "      X = 'A;B'", nullptr, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because the note is appended to whatever the string already holds.
    std::string out;
    NotePlace place;
    const bool given = append_finding_note(out, c.finding, synonyms.source, c.line, place);
    EXPECT_EQ(given, c.note != nullptr) << c.line;
    if (!given) {
      // Without a note the string must stay untouched, and the place is not compared.
      EXPECT_EQ(out, "") << c.line;
      continue;
    }
    EXPECT_EQ(out, c.note) << c.line;
    EXPECT_EQ(place.file, c.place.file) << c.line;
    EXPECT_EQ(place.line, c.place.line) << c.line;
    EXPECT_EQ(place.column, c.place.column) << c.line;
  }
}

}  // namespace
}  // namespace kalvo
