/*
 * Records a baseline from one text and checks which records of another text it leaves out.
 * `recorded` makes the entries as a recording run does, left_out_records checks the second text
 * and filters it with them, and the tests compare the record numbers. One RecordFile serves as
 * scratch for all the steps, one after the other.
 */
#include "lsp/diagnostics/baseline_filter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/write_report.h"
#include "lsp/diagnostics/document_findings.h"
#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {
namespace {

// State with all checks switched on. An empty `text` gives a state without a synonym file: the
// content pointer is null then, not a pointer to an empty text.
std::unique_ptr<SynonymState> synonyms_of(const std::string& text) {
  Settings settings;
  for (bool& on : settings.check.checks.on) on = true;
  RecordFile file;
  return text.empty()
             ? read_synonym_state("", nullptr, "", settings, file)
             : read_synonym_state("/w/kalvo.syn", &text, "file:///w/kalvo.syn", settings, file);
}

// The record numbers with something left out, ascending because LeftOut is an ordered map. The
// texts used here must have their left-out finding first on its record: any index list but {0}
// fails the test.
std::vector<int64_t> left_out_records(const std::string& text, SynonymState& synonyms,
                                      const std::vector<BaselineEntry>& entries,
                                      const std::string& uri, RecordFile& file) {
  Document document;
  document.text = text;
  document.lines = index_lines(document.text);
  DocumentFindings check;
  check_document(document, synonyms, file, check);
  std::vector<int64_t> records;
  for (const auto& [record, indexes] :
       baseline_left_out(document, check, synonyms, entries, uri, file)) {
    EXPECT_EQ(indexes, std::vector<size_t>{0}) << text;
    records.push_back(record);
  }
  return records;
}

// What kalvo-check --write-baseline records of `text` as the file `uri`.
std::vector<BaselineEntry> recorded(const std::string& text, const SynonymState& synonyms,
                                    const std::string& uri, RecordFile& file) {
  BaselineRun baseline;
  baseline.recording = true;
  baseline.uris = {std::string(), uri};
  ReportSetup setup;
  setup.files = {"kalvo.syn", uri};
  setup.synonyms = &synonyms.file.source;
  setup.line_length = synonyms.settings.line_length;
  setup.baseline = &baseline;
  setup.record_only = true;
  {
    ReportWriter writer(nullptr, setup);
    CheckSettings settings = synonyms.settings;
    // Suppressed findings are recorded too, matching the setting baseline_left_out uses when the
    // text may hold a suppression.
    settings.keep_suppressed = true;
    InputChecker checker(synonyms.table, settings);
    EXPECT_EQ(open_memory(file, text, ""), 0);
    EXPECT_EQ(checker.check(file, 1, &writer, nullptr), 0);
    (void)close_file(file);
    // The writer is finished and destroyed before the recorded entries are fetched from
    // `baseline`.
    writer.finish();
  }
  return baseline.recorded_now();
}

TEST(BaselineLeftOut, TheRecordedFindingsByFingerprintCountingIdenticalLines) {
  const auto synonyms = synonyms_of("");
  RecordFile file;
  const std::string split = "      X = 1 ! C;D\n";
  const std::vector<BaselineEntry> one = recorded(split, *synonyms, "src/prog.kvx", file);
  ASSERT_EQ(one.size(), 1u);
  struct Case {
    std::string text;
    std::string uri;
    // The records whose findings are left out.
    std::vector<int64_t> left_out;
  };
  // Records count from 1 and include comment lines, so two lines in front move the finding to
  // record 3. In the two cases with a disable-next-line comment the whole text is checked again:
  // where the comment covers the first of two identical lines, the second is not the recorded one
  // and stays; where it covers another line, record 3 is still the first of its kind and is left
  // out.
  const Case cases[] = {
      {split, "src/prog.kvx", {1}},
      // Lines above it change nothing.
      {"C a comment\n      Y = 2\n" + split, "src/prog.kvx", {3}},
      // The same line twice: the first is the one recorded.
      {split + split, "src/prog.kvx", {1}},
      // The first suppressed in the source still counts as the first of the two.
      {"*: kalvo-check: disable-next-line split-in-comment\n" + split + split, "src/prog.kvx", {}},
      {"*: kalvo-check: disable-next-line split-in-comment\n      Y = 2\n" + split,
       "src/prog.kvx",
       {3}},
      // Its own line changed, or another file.
      {"      X = 1 ! C;E\n", "src/prog.kvx", {}},
      {split, "other.kvx", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(left_out_records(c.text, *synonyms, one, c.uri, file), c.left_out) << c.text;
  }
}

// A finding about an entry is known by the entry's target too.
TEST(BaselineLeftOut, AFindingOfAnEntryByItsTarget) {
  // Both entries have the same 60 digits as replacement, so LONG and WIDE differ in their target
  // and in the source line that uses it, not in the text put in.
  const std::string long_text = std::string(60, '1');
  const auto synonyms = synonyms_of("/LONG/" + long_text + "/\n/WIDE/" + long_text + "/\n");
  RecordFile file;
  const std::vector<BaselineEntry> entries =
      recorded("      X = LONG + 1\n", *synonyms, "prog.kvx", file);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(
      left_out_records("      Y = 2\n      X = LONG + 1\n", *synonyms, entries, "prog.kvx", file),
      std::vector<int64_t>{2});
  EXPECT_EQ(left_out_records("      X = WIDE + 1\n", *synonyms, entries, "prog.kvx", file),
            std::vector<int64_t>{});
}

}  // namespace
}  // namespace kalvo::lsp
