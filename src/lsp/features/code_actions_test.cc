#include "lsp/features/code_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "check/build_output_map.h"
#include "lsp/session/positions.h"
#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

bool has(const std::vector<Finding>& findings, Check check) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const Finding& f) { return f.check == check; });
}

TEST(TabContinuationFix, PutsBlanksBehindTheSeparatorWhereNothingElseChanges) {
  const std::string long_statement = "      J = 2;1" + std::string(66, 'X') + "\n";
  const struct {
    std::string_view synonyms;
    std::string text;
    int64_t record;
    int64_t column;
    std::optional<RecordEdit> edit;
  } cases[] = {
      {"", "      J = 2;1 + 5\n", 1, 13, RecordEdit{1, 13, 0, "  "}},
      {"", "      I = 0\n      J = 2; 1 + 5\n", 2, 14, RecordEdit{2, 13, 0, " "}},
      // The digit comes from a synonym: the blanks still go behind the ';'.
      {"/ONE/1/\n", "      J = 2;ONE + 5\n", 1, 13, RecordEdit{1, 13, 0, "  "}},
      // A finding behind the blanks moves with them.
      {"", "      J = 2;1 + 5;S = 'A;B'\n", 1, 13, RecordEdit{1, 13, 0, "  "}},
      // The ';' comes from a synonym: no blank in the .kvx line can go behind it.
      {"/SEP/;/\n", "      J = 2SEP1 + 5\n", 1, 15, std::nullopt},
      // The blank would push the statement past column 72.
      {"", long_statement, 1, 13, std::nullopt},
      // No such finding there (any more).
      {"", "      J = 2;A + 5\n", 1, 13, std::nullopt},
      {"", "      J = 2;1 + 5\n", 1, 14, std::nullopt},
      {"", "      J = 2;1 + 5\n", 2, 13, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto table = table_of(c.synonyms);
    const std::optional<Fix> fix =
        tab_continuation_fix(c.text, *table, CheckSettings{}, c.record, c.column);
    ASSERT_EQ(fix.has_value(), c.edit.has_value()) << c.text;
    if (!fix) continue;
    EXPECT_EQ(fix->edit, *c.edit) << c.text;
    EXPECT_EQ(fix->title,
              "Put a blank behind the ';' so that the statement is not read as a continuation "
              "line");

    // The finding is gone; kalvo writes one blank more, behind the tab.
    const Checked before = check(*table, c.text);
    const Checked after = check(*table, edited(c.text, fix->edit));
    EXPECT_TRUE(has(before.findings, Check::tab_continuation));
    EXPECT_FALSE(has(after.findings, Check::tab_continuation)) << c.text;
    EXPECT_EQ(after.findings.size(), before.findings.size() - 1) << c.text;
    std::string expected = before.output.text;
    expected.insert(expected.find("\n\t") + 2, " ");
    EXPECT_EQ(after.output.text, expected) << c.text;
  }

  // Refused for what the blanks would do, not for want of the finding.
  const auto sep = table_of("/SEP/;/\n");
  EXPECT_TRUE(has(check(*sep, "      J = 2SEP1 + 5\n").findings, Check::tab_continuation));
  CheckSettings no_length;
  no_length.line_length = 0;
  EXPECT_TRUE(tab_continuation_fix(long_statement, *table_of(""), no_length, 1, 13).has_value());
}

std::string output_of(const SynonymTable& table, std::string_view text) {
  KalvoOutput output;
  TextFile file(text);
  EXPECT_EQ(build_output_map(file.open(), table, output), 0);
  return output.text;
}

size_t duplicates_in(std::string_view synonyms) {
  TextFile file(synonyms);
  SynonymTable table;
  SynonymFile read;
  read.source.name = "kalvo.syn";
  Report report;
  EXPECT_EQ(check_synonym_file(file.open(), table, read, default_checks(), report), 0);
  return static_cast<size_t>(
      std::count_if(report.findings.begin(), report.findings.end(),
                    [](const Finding& f) { return f.check == Check::duplicate_target; }));
}

TEST(SuppressionFix, PutsADroppedLineAboveWhereOnlyTheFindingGoes) {
  const struct {
    std::string synonyms;
    std::string text;
    int64_t record;
    int64_t column;
    Check check;
    std::optional<RecordEdit> edit;
  } cases[] = {
      {"", "      X = 1\n      PRINT *, 'A;B'\n", 2, 18, Check::split_in_string,
       RecordEdit{2, 1, 0, "*: kalvo-check: disable-next-line split-in-string\n"}},
      // The line end of the record, and a finding of another check on the line stays.
      {"", "      PRINT *, 'A;B' ! C;D\r\n", 1, 18, Check::split_in_string,
       RecordEdit{1, 1, 0, "*: kalvo-check: disable-next-line split-in-string\r\n"}},
      // Under a suppression that already stands there, stacked on it.
      {"", "*: kalvo-check: disable-next-line long-line\n      X = 1 ! ;\n", 2, 15,
       Check::split_in_comment,
       RecordEdit{2, 1, 0, "*: kalvo-check: disable-next-line split-in-comment\n"}},
      // kalvo stops there all the same.
      {"/LONG/" + std::string(200, 'L') + "/\n", "      X = LONG + LONG\n", 1, 11, Check::overflow,
       std::nullopt},
      // No such finding there: a suppression would be unused.
      {"", "      PRINT *, 'A;B'\n", 1, 17, Check::split_in_string, std::nullopt},
      {"", "      PRINT *, 'A;B'\n", 1, 18, Check::line_length, std::nullopt},
      {"", "      PRINT *, 'A;B'\n", 2, 18, Check::split_in_string, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto table = table_of(c.synonyms);
    const std::optional<Fix> fix =
        suppression_fix(c.text, *table, CheckSettings{}, c.record, c.column, c.check);
    ASSERT_EQ(fix.has_value(), c.edit.has_value()) << c.text;
    if (!fix) continue;
    EXPECT_EQ(fix->edit, *c.edit) << c.text;
    EXPECT_EQ(fix->title, "suppress " + std::string(check_info(c.check).name) + " on this line");
    EXPECT_FALSE(fix->preferred);
    // The finding is gone, the others stay; kalvo writes the same .for text.
    const Checked before = check(*table, c.text);
    const Checked after = check(*table, edited(c.text, fix->edit));
    EXPECT_FALSE(has(after.findings, c.check)) << c.text;
    EXPECT_EQ(after.findings.size(), before.findings.size() - 1) << c.text;
    EXPECT_EQ(after.output.text, before.output.text) << c.text;
  }
}

TEST(SynonymSuppressionFix, PutsACommentLineAboveWhereTheTableStays) {
  // The second N on line 100, the last line kalvo reads: a line put in above would push it
  // out.
  std::string hundred = "/N/1/\n";
  for (int k = 2; k <= 99; ++k) hundred += "*\n";
  hundred += "/N/2/\n";
  const struct {
    std::string synonyms;
    int64_t line;
    Check check;
    std::optional<RecordEdit> edit;
  } cases[] = {
      {"/N/1/\n/N/2/\n", 2, Check::duplicate_target,
       RecordEdit{2, 1, 0, "* kalvo-check: disable-next-line duplicate-target\n"}},
      {"/N/1/\r\n/N/2/\r\n", 2, Check::duplicate_target,
       RecordEdit{2, 1, 0, "* kalvo-check: disable-next-line duplicate-target\r\n"}},
      {"/A/1/\n/BROKEN\n", 2, Check::rejected_definition,
       RecordEdit{2, 1, 0, "* kalvo-check: disable-next-line rejected-definition\n"}},
      {hundred, 100, Check::duplicate_target, std::nullopt},
      // Nothing of that check there.
      {"/N/1/\n/N/2/\n", 1, Check::duplicate_target, std::nullopt},
      {"/N/1/\n/N/2/\n", 2, Check::rejected_definition, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Fix> fix = synonym_suppression_fix(c.synonyms, c.line, c.check);
    ASSERT_EQ(fix.has_value(), c.edit.has_value()) << c.synonyms;
    if (!fix) continue;
    EXPECT_EQ(fix->edit, *c.edit) << c.synonyms;
    EXPECT_EQ(fix->title, "suppress " + std::string(check_info(c.check).name) + " on this line");
    EXPECT_FALSE(fix->preferred);
    const std::string changed = edited(c.synonyms, fix->edit);
    const auto old_table = table_of(c.synonyms);
    const auto new_table = table_of(changed);
    EXPECT_EQ(new_table->count, old_table->count) << c.synonyms;
    if (c.check == Check::duplicate_target) {
      EXPECT_EQ(duplicates_in(changed), 0u) << c.synonyms;
    }
  }
}

TEST(DuplicateTargetFix, RemovesTheLineThatNeverApplies) {
  std::string hundred = "/N/1/\n/N/2/\n";
  for (int k = 3; k <= 100; ++k) hundred += "*\n";
  const struct {
    std::string synonyms;
    int64_t line;
    std::vector<std::string_view> documents;
    std::optional<RecordEdit> edit;
    std::string_view title;
  } cases[] = {
      {"/N/1/\n/N/2/\n",
       2,
       {"      X = N\n"},
       RecordEdit{2, 1, 6, ""},
       "Remove this definition of 'N': line 1 defines it first, and this one never applies"},
      {"* defs\r\n/N/1/\r\n/M/3/\r\n/N/2/",
       4,
       {"      X = N + M\n", "C N\n"},
       RecordEdit{4, 1, 5, ""},
       "Remove this definition of 'N': line 2 defines it first, and this one never applies"},
      // The third definition's finding stays, a line higher.
      {"/N/1/\n/N/2/\n/N/3/\n",
       2,
       {},
       RecordEdit{2, 1, 6, ""},
       "Remove this definition of 'N': line 1 defines it first, and this one never applies"},
      // /A/N/ inserts N, which the second definition then replaces.
      {"/N/1/\n/A/N/\n/N/2/\n", 3, {"      X = A\n"}, std::nullopt, ""},
      {"/N/1/\n/A/N/\n/N/2/\n",
       3,
       {"      X = 1\n"},
       RecordEdit{3, 1, 6, ""},
       "Remove this definition of 'N': line 1 defines it first, and this one never applies"},
      // Without line 2, kalvo would read line 101.
      {hundred + "/Z/9/\n", 2, {}, std::nullopt, ""},
      {hundred + "*\n",
       2,
       {},
       RecordEdit{2, 1, 6, ""},
       "Remove this definition of 'N': line 1 defines it first, and this one never applies"},
      {"/N/1/\n/N/2/\n", 1, {}, std::nullopt, ""},
      {"/N/1/\n/N/2/\n", 3, {}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Fix> fix = duplicate_target_fix(c.synonyms, c.line, c.documents);
    ASSERT_EQ(fix.has_value(), c.edit.has_value()) << c.synonyms;
    if (!fix) continue;
    EXPECT_EQ(fix->edit, *c.edit) << c.synonyms;
    EXPECT_EQ(fix->title, c.title);

    // One duplicate less, and every document comes out of kalvo as before.
    const std::string changed = edited(c.synonyms, fix->edit);
    EXPECT_EQ(duplicates_in(changed), duplicates_in(c.synonyms) - 1) << c.synonyms;
    const auto old_table = table_of(c.synonyms);
    const auto new_table = table_of(changed);
    EXPECT_EQ(new_table->count, old_table->count - 1);
    for (const std::string_view document : c.documents) {
      EXPECT_EQ(output_of(*new_table, document), output_of(*old_table, document));
    }
  }
}

}  // namespace
}  // namespace kalvo::lsp
