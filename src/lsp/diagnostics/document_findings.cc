#include "lsp/diagnostics/document_findings.h"

#include <algorithm>

namespace kalvo::lsp {
namespace {

size_t record_start(const LineIndex& lines, int64_t record) {
  return record >= 1 && static_cast<size_t>(record) <= lines.record_starts.size()
             ? lines.record_starts[static_cast<size_t>(record - 1)]
             : lines.size;
}

std::string_view records_text(const Document& document, int64_t first, int64_t end) {
  const size_t begin = record_start(document.lines, first);
  const size_t stop = record_start(document.lines, end);
  return std::string_view(document.text).substr(begin, stop - begin);
}

// Checks `text` as a file of its own: its findings (with lines counted from 1 in it) into
// `report` when not null, the substitutions into `uses`.
void check_text(std::string_view text, SynonymState& synonyms, RecordFile& scratch, Report* report,
                std::array<int64_t, kMaxSynonyms>& uses) {
  const std::array<int64_t, kMaxSynonyms> before = synonyms.checker->uses();
  (void)open_memory(scratch, text, "");
  // Reading memory cannot fail.
  (void)synonyms.checker->check(scratch, 1, report, nullptr);
  (void)close_file(scratch);
  const std::array<int64_t, kMaxSynonyms>& after = synonyms.checker->uses();
  for (size_t k = 0; k < uses.size(); ++k) uses[k] = after[k] - before[k];
  if (report != nullptr) report->sort();
}

// Checks records [first, end) of `document` into records[first - 1, end - 1) of `out`,
// which must be there and empty.
void check_records(const Document& document, int64_t first, int64_t end, SynonymState& synonyms,
                   int32_t line_length, RecordFile& scratch, std::vector<RecordCheck>& out,
                   std::array<int64_t, kMaxSynonyms>& uses) {
  const std::string_view text = records_text(document, first, end);
  Report report;
  check_text(text, synonyms, scratch, &report, uses);
  for (Finding& finding : report.findings) {
    const int64_t record = first + finding.line - 1;
    if (record >= first && record < end) {
      out[static_cast<size_t>(record - 1)].findings.push_back(finding);
    }
  }
  (void)open_memory(scratch, text, "");
  Line line;
  for (int64_t record = first; record < end; ++record) {
    int32_t columns = 0;
    if (read_record(scratch, line, columns) != 0) break;
    out[static_cast<size_t>(record - 1)].starts_statement =
        starts_statement(line, columns, synonyms, line_length);
  }
  (void)close_file(scratch);
}

int64_t count_with_findings(const std::vector<RecordCheck>& records, int64_t first, int64_t end) {
  int64_t count = 0;
  for (int64_t record = first; record < end; ++record) {
    count += records[static_cast<size_t>(record - 1)].findings.empty() ? 0 : 1;
  }
  return count;
}

}  // namespace

bool starts_statement(Line line, int32_t columns, const SynonymState& synonyms,
                      int32_t line_length) {
  // Text behind a line length inside the label field is never read: no line is sure.
  if (line_length > 0 && line_length < 7) return false;
  // Dropped lines and comment lines leave the statement around them alone.
  if (line[0] == '*' || line[0] == 'C' || line[0] == 'c') return false;
  const int32_t length = trimmed_length(line, columns);
  if (length == 0) return false;
  const int32_t edited = apply_synonyms(line, length, synonyms.table, synonyms.index, nullptr);
  if (edited == kSynonymsOverflow || edited < 7) return false;
  for (size_t k = 0; k < 5; ++k) {
    if (line[k] != ' ' && (line[k] < '0' || line[k] > '9')) return false;
  }
  return line[5] == ' ' || line[5] == '0';
}

void check_document(const Document& document, SynonymState& synonyms, RecordFile& scratch,
                    DocumentFindings& check) {
  const auto count = static_cast<int64_t>(document.lines.record_starts.size());
  check.records.assign(static_cast<size_t>(count), RecordCheck{});
  check_records(document, 1, count + 1, synonyms, synonyms.settings.line_length, scratch,
                check.records, check.uses);
  check.records_with_findings = count_with_findings(check.records, 1, count + 1);
}

EditWindow prepare_edit(const Document& before, const DocumentFindings& check, size_t offset,
                        size_t removed, SynonymState& synonyms, RecordFile& scratch) {
  EditWindow window;
  const auto count = static_cast<int64_t>(check.records.size());
  window.records_before = count;
  const int64_t x = record_of_offset(before.lines, offset);
  const int64_t y = record_of_offset(before.lines, offset + removed);
  window.first = 1;
  for (int64_t record = std::min(x, count + 1) - 1; record >= 1; --record) {
    if (check.records[static_cast<size_t>(record - 1)].starts_statement) {
      window.first = record;
      break;
    }
  }
  window.end = count + 1;
  for (int64_t record = y + 1; record <= count; ++record) {
    if (check.records[static_cast<size_t>(record - 1)].starts_statement) {
      window.end = record;
      break;
    }
  }
  check_text(records_text(before, window.first, window.end), synonyms, scratch, nullptr,
             window.uses);
  return window;
}

void finish_edit(const Document& after, const EditWindow& window, SynonymState& synonyms,
                 RecordFile& scratch, DocumentFindings& check) {
  const auto count = static_cast<int64_t>(after.lines.record_starts.size());
  const int64_t end = window.end + (count - window.records_before);
  if (end < window.first) {
    // Cannot be, as the records behind the window are the same; checked whole to be sure.
    check_document(after, synonyms, scratch, check);
    return;
  }
  auto& records = check.records;
  check.records_with_findings -= count_with_findings(records, window.first, window.end);
  // The window's records replaced by as many empty ones as it has now.
  const auto first_index = static_cast<ptrdiff_t>(window.first - 1);
  records.erase(records.begin() + first_index, records.begin() + (window.end - 1));
  records.insert(records.begin() + first_index, static_cast<size_t>(end - window.first),
                 RecordCheck{});
  std::array<int64_t, kMaxSynonyms> uses{};
  check_records(after, window.first, end, synonyms, synonyms.settings.line_length, scratch, records,
                uses);
  check.records_with_findings += count_with_findings(records, window.first, end);
  for (size_t k = 0; k < uses.size(); ++k) check.uses[k] += uses[k] - window.uses[k];
}

}  // namespace kalvo::lsp
