/*
 * Runs the findings of a document through a ReportWriter that has the baseline but no output, and
 * collects what the writer leaves out. Those findings are then matched back to their indexes in
 * the DocumentFindings passed in, which stay unchanged.
 */
#include "lsp/diagnostics/baseline_filter.h"

#include <algorithm>
#include <memory>

#include "check/suppressions.h"
#include "check/write_report.h"

namespace kalvo::lsp {

LeftOut baseline_left_out(const Document& document, const DocumentFindings& check,
                          const SynonymState& synonyms, const std::vector<BaselineEntry>& entries,
                          const std::string& uri, RecordFile& scratch) {
  LeftOut left_out;
  if (check.records_with_findings == 0 || entries.empty()) return left_out;
  BaselineRun baseline;
  baseline.set_recorded(entries);
  // Finding::file indexes this list and setup.files alike: 0 is the synonym file, 1 the document.
  // Both branches below therefore use 1.
  baseline.uris = {std::string(), uri};
  std::vector<Finding> found;
  ReportSetup setup;
  setup.files = {synonyms.file.source.name, uri};
  setup.synonyms = &synonyms.file.source;
  setup.line_length = synonyms.settings.line_length;
  setup.baseline = &baseline;
  setup.record_only = true;
  setup.left_out = &found;
  ReportWriter writer(nullptr, setup);
  if (may_hold_suppression(document.text)) {
    // Checked again with the suppressed findings, which the server leaves out, as
    // kalvo-check counts them among the identical ones.
    CheckSettings settings = synonyms.settings;
    settings.keep_suppressed = true;
    const auto checker = std::make_unique<InputChecker>(synonyms.table, settings);
    (void)open_memory(scratch, document.text, "");
    // Reading memory cannot fail.
    (void)checker->check(scratch, 1, &writer, nullptr);
  } else {
    // The findings kept are all there are: each goes in with its record's text as the
    // checker gives it.
    (void)open_memory(scratch, document.text, "");
    Line line;
    for (size_t k = 0; k < check.records.size(); ++k) {
      int32_t columns = 0;
      // Read before the test for findings, so that `line` stays the text of record k + 1 when
      // records without findings are passed over.
      if (read_record(scratch, line, columns) != 0) break;
      const RecordCheck& record = check.records[k];
      if (record.findings.empty()) continue;
      const std::string_view text(line.data(), static_cast<size_t>(trimmed_length(line, columns)));
      for (Finding finding : record.findings) {
        finding.file = 1;
        finding.line = static_cast<int64_t>(k) + 1;
        writer.add(finding, text);
      }
    }
  }
  (void)close_file(scratch);
  writer.finish();
  // A finding goes to the first equal one not yet taken, so two equal findings on a record get
  // indexes 0 and 1, not 0 twice. A suppressed finding has no equal in `check` and takes no index.
  for (const Finding& f : found) {
    if (f.line < 1 || static_cast<size_t>(f.line) > check.records.size()) continue;
    const std::vector<Finding>& findings = check.records[static_cast<size_t>(f.line - 1)].findings;
    std::vector<size_t>& taken = left_out[f.line];
    for (size_t k = 0; k < findings.size(); ++k) {
      const Finding& g = findings[k];
      if (g.check == f.check && g.column == f.column && g.entry == f.entry && g.value == f.value &&
          std::find(taken.begin(), taken.end(), k) == taken.end()) {
        taken.push_back(k);
        break;
      }
    }
    // The lookup above made an entry even when nothing matched; without this the map would name
    // records with nothing left out.
    if (taken.empty()) left_out.erase(f.line);
  }
  return left_out;
}

}  // namespace kalvo::lsp
