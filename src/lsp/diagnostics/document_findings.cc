/*
 * Keeps the findings of an open document by record, and brings them up to date after an edit by
 * checking as few records as it can. A whole check stores for each record its findings and whether
 * it surely begins a statement; a later edit uses those marks to bound the windows it checks
 * again. The DocumentFindings given to splice_document must therefore belong to the document as it
 * is before the edit. All checks run on the one checker in SynonymState and read the text through
 * `scratch`.
 */
#include "lsp/diagnostics/document_findings.h"

#include <algorithm>

#include "check/suppressions.h"

namespace kalvo::lsp {
namespace {

// A record outside the index gives lines.size, so the number one behind the last record serves as
// an end: with three records, record 4 is the end of the text.
size_t record_start(const LineIndex& lines, int64_t record) {
  return record >= 1 && static_cast<size_t>(record) <= lines.record_starts.size()
             ? lines.record_starts[static_cast<size_t>(record - 1)]
             : lines.size;
}

// Records [first, end) with their line ends, as a view into document.text: it must not be used
// after that text is changed.
std::string_view records_text(const Document& document, int64_t first, int64_t end) {
  const size_t begin = record_start(document.lines, first);
  const size_t stop = record_start(document.lines, end);
  return std::string_view(document.text).substr(begin, stop - begin);
}

// Checks `text` as a file of its own: its findings (with lines counted from 1 in it) into
// `report` when not null, the substitutions into `uses`.
void check_text(std::string_view text, SynonymState& synonyms, RecordFile& scratch, Report* report,
                std::array<int64_t, kMaxSynonyms>& uses) {
  // A copy, since the counts run on in the checker from one check to the next. The difference
  // belongs to this text alone: 7 before and 10 after give 3. `uses` is overwritten, not added to.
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

// Counts records that have findings, not the findings: a record with three of them adds 1.
int64_t count_with_findings(const std::vector<RecordCheck>& records, int64_t first, int64_t end) {
  int64_t count = 0;
  for (int64_t record = first; record < end; ++record) {
    count += records[static_cast<size_t>(record - 1)].findings.empty() ? 0 : 1;
  }
  return count;
}

// Stores the entries reported for a record at element record - 1, growing the vector when the
// record lies behind its end. A second report for the same record replaces the first.
class FoundEntries final : public RecordEntriesSink {
 public:
  explicit FoundEntries(std::vector<TableFacts::EntrySet>& found) : found_(found) {}
  void found(int64_t record, const TableFacts::EntrySet& entries) override {
    if (static_cast<size_t>(record) > found_.size()) found_.resize(static_cast<size_t>(record));
    found_[static_cast<size_t>(record - 1)] = entries;
  }

 private:
  std::vector<TableFacts::EntrySet>& found_;
};

}  // namespace

void find_entries(std::string_view text, SynonymState& synonyms, RecordFile& scratch,
                  std::vector<TableFacts::EntrySet>& found) {
  const auto lf = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  // One element per record even where no entry is found: "a\nb" gives 2, "a\n" gives 1 and an
  // empty text 0.
  found.assign(lf + (!text.empty() && text.back() != '\n' ? 1 : 0), TableFacts::EntrySet{});
  FoundEntries sink(found);
  synonyms.checker->set_entries_sink(&sink);
  (void)open_memory(scratch, text, "");
  // Reading memory cannot fail.
  (void)synonyms.checker->check(scratch, 1, nullptr, nullptr);
  (void)close_file(scratch);
  // The sink is a local object, so the checker must not keep its address after this call.
  synonyms.checker->set_entries_sink(nullptr);
}

// True only when the record surely begins a statement; in doubt false, which merely makes a window
// reach farther. `line` is a copy because the synonyms are applied to it in place. For example "
// 100 X = 1" passes, while a "+" in column 6 marks a continuation and fails.
bool starts_statement(Line line, int32_t columns, const SynonymState& synonyms,
                      int32_t line_length) {
  // Text behind a line length inside the label field is never read: no line is sure.
  if (line_length > 0 && line_length < 7) return false;
  // Dropped lines and comment lines leave the statement around them alone.
  if (line[0] == '*' || line[0] == 'C' || line[0] == 'c') return false;
  const int32_t length = trimmed_length(line, columns);
  if (length == 0) return false;
  const int32_t edited = apply_synonyms(line, length, synonyms.table, synonyms.index, nullptr);
  // Fewer than 7 columns after the synonyms leave nothing behind the label field and column 6.
  if (edited == kSynonymsOverflow || edited < 7) return false;
  for (size_t k = 0; k < 5; ++k) {
    if (line[k] != ' ' && (line[k] < '0' || line[k] > '9')) return false;
  }
  return line[5] == ' ' || line[5] == '0';
}

void check_document(const Document& document, SynonymState& synonyms, RecordFile& scratch,
                    DocumentFindings& check) {
  const auto count = static_cast<int64_t>(document.lines.record_starts.size());
  // Cleared first, as resize alone would keep the old findings and check_records adds to what is
  // there.
  check.records.clear();
  check.records.resize(static_cast<size_t>(count));
  check_records(document, 1, count + 1, synonyms, synonyms.settings.line_length, scratch,
                check.records, check.uses);
  check.records_with_findings = count_with_findings(check.records, 1, count + 1);
}

// Applies the splices to the text and updates `check`. The splices must be in ascending order,
// with offsets into the text before any of them. Returns true when only windows were checked
// again, and `replaced` then gives their old and new record ranges; returns false, with `replaced`
// empty, when the whole document was checked.
bool splice_document(Document& document, DocumentFindings& check, std::span<const Splice> splices,
                     SynonymState& synonyms, RecordFile& scratch,
                     std::vector<RecordWindow>* replaced) {
  if (replaced != nullptr) replaced->clear();
  if (may_hold_suppression(document.text)) {
    document.text = spliced_text(document.text, splices);
    document.lines = index_lines(document.text);
    check_document(document, synonyms, scratch, check);
    return false;
  }
  const auto count = static_cast<int64_t>(check.records.size());
  const auto starts = [&](int64_t record) {
    return check.records[static_cast<size_t>(record - 1)].starts_statement;
  };
  const auto next_start = [&](int64_t from) {
    for (int64_t record = from; record <= count; ++record) {
      if (starts(record)) return record;
    }
    return count + 1;
  };
  // The records checked again, [first, end) before the splices, each window reaching from
  // the last record in front of its splices that begins a statement to the first behind
  // them. A splice that begins inside the window before (or where it ends) joins it; the
  // scans never pass the window before, so that they cost the records once between them.
  struct Window {
    int64_t first;
    int64_t end;
    size_t splices_end;
  };
  std::vector<Window> windows;
  // Suppose records 1, 3, 6 and 9 of ten begin statements. A splice in record 4 gives the window
  // [3, 6). A second one in record 7 opens [6, 9), but one in record 6 joins the first window and
  // makes it [3, 9), because the end at 6 relied on that record being unchanged.
  for (size_t k = 0; k < splices.size(); ++k) {
    const int64_t x = record_of_offset(document.lines, splices[k].offset);
    const int64_t y = record_of_offset(document.lines, splices[k].offset + splices[k].removed);
    if (!windows.empty() && x <= windows.back().end) {
      Window& window = windows.back();
      if (y >= window.end) window.end = next_start(y + 1);
      window.splices_end = k + 1;
      continue;
    }
    const int64_t floor = windows.empty() ? 1 : windows.back().end;
    int64_t first = floor;
    // Starts in front of x, as the splice may change whether x itself begins a statement. If no
    // start is found, the window begins at `floor`.
    for (int64_t record = std::min(x, count + 1) - 1; record >= floor; --record) {
      if (starts(record)) {
        first = record;
        break;
      }
    }
    windows.push_back({first, next_start(y + 1), k + 1});
  }
  // The uses in the old windows have to be counted now, while document.text and its line index are
  // still the old ones.
  std::array<int64_t, kMaxSynonyms> uses_before{};
  for (const Window& window : windows) {
    std::array<int64_t, kMaxSynonyms> uses{};
    check_text(records_text(document, window.first, window.end), synonyms, scratch, nullptr, uses);
    for (size_t k = 0; k < uses.size(); ++k) uses_before[k] += uses[k];
  }

  std::vector<size_t> end_offsets;
  for (const Window& window : windows) {
    // The 0 for a window that reaches the end of the document is a filler; it is not read below.
    end_offsets.push_back(window.end <= count ? record_start(document.lines, window.end) : 0);
  }
  if (splices.size() == 1) {
    document.text.replace(splices[0].offset, splices[0].removed, splices[0].text);
  } else {
    document.text = spliced_text(document.text, splices);
  }
  document.lines = index_lines(document.text);
  const std::vector<size_t>& starts_now = document.lines.record_starts;
  const auto new_count = static_cast<int64_t>(starts_now.size());
  // Where each window is now: the records between the windows are the same.
  std::vector<std::pair<int64_t, int64_t>> checked;
  int64_t delta = 0;
  int64_t record_delta = 0;
  size_t splice = 0;
  bool consistent = true;
  // `delta` is the shift in bytes and `record_delta` in records up to this window. If a splice in
  // [3, 6) adds one record of 12 bytes, an old end at offset 100 must now be a record start at
  // 112; the window becomes [3, 7) and later records move by 1.
  for (size_t w = 0; w < windows.size() && consistent; ++w) {
    const Window& window = windows[w];
    const int64_t first = window.first + record_delta;
    for (; splice < window.splices_end; ++splice) {
      delta += static_cast<int64_t>(splices[splice].text.size()) -
               static_cast<int64_t>(splices[splice].removed);
    }
    int64_t end = new_count + 1;
    if (window.end <= count) {
      const auto offset = static_cast<size_t>(static_cast<int64_t>(end_offsets[w]) + delta);
      const auto found = std::lower_bound(starts_now.begin(), starts_now.end(), offset);
      end = (found - starts_now.begin()) + 1;
      // The old end must still be exactly a record start, otherwise the records behind the window
      // cannot be carried over.
      consistent = found != starts_now.end() && *found == offset;
    } else {
      consistent = w + 1 == windows.size();
    }
    consistent = consistent && end >= first;
    checked.emplace_back(first, end);
    record_delta = end - window.end;
  }
  if (may_hold_suppression(document.text) || !consistent || count + record_delta != new_count) {
    // A suppression reaches beyond any window. The rest cannot be; checked whole to be sure.
    check_document(document, synonyms, scratch, check);
    return false;
  }
  if (replaced != nullptr) {
    for (size_t w = 0; w < windows.size(); ++w) {
      replaced->push_back({windows[w].first, windows[w].end, checked[w].first, checked[w].second});
    }
  }
  // Taken off while check.records still has the old findings; the new ones are added after the
  // windows are checked.
  for (const Window& window : windows) {
    check.records_with_findings -= count_with_findings(check.records, window.first, window.end);
  }
  auto& records = check.records;
  if (windows.size() == 1) {
    // In place: the window's records replaced by as many empty ones as it has now.
    const auto first_index = static_cast<ptrdiff_t>(windows[0].first - 1);
    records.erase(records.begin() + first_index, records.begin() + (windows[0].end - 1));
    std::vector<RecordCheck> blank(static_cast<size_t>(checked[0].second - checked[0].first));
    records.insert(records.begin() + first_index, std::make_move_iterator(blank.begin()),
                   std::make_move_iterator(blank.end()));
  } else if (!windows.empty()) {
    // The unchanged records moved over, the windows' made empty, in one pass.
    std::vector<RecordCheck> moved;
    moved.reserve(static_cast<size_t>(new_count));
    int64_t copied = 1;
    for (size_t w = 0; w < windows.size(); ++w) {
      for (int64_t record = copied; record < windows[w].first; ++record) {
        moved.push_back(std::move(records[static_cast<size_t>(record - 1)]));
      }
      // `moved` has checked[w].first - 1 elements here, so this appends one empty record for each
      // the window has now.
      moved.resize(static_cast<size_t>(checked[w].second - 1));
      copied = windows[w].end;
    }
    for (int64_t record = copied; record <= count; ++record) {
      moved.push_back(std::move(records[static_cast<size_t>(record - 1)]));
    }
    records = std::move(moved);
  }
  std::array<int64_t, kMaxSynonyms> uses_after{};
  // The windows' slots are empty by now, as check_records requires, and the numbers are those of
  // the new text.
  for (const auto& [first, end] : checked) {
    std::array<int64_t, kMaxSynonyms> uses{};
    check_records(document, first, end, synonyms, synonyms.settings.line_length, scratch,
                  check.records, uses);
    check.records_with_findings += count_with_findings(check.records, first, end);
    for (size_t k = 0; k < uses.size(); ++k) uses_after[k] += uses[k];
  }
  // Text outside the windows has the same uses as before: a total of 12 with 3 in the old windows
  // and 5 in the new ones becomes 14.
  for (size_t k = 0; k < uses_after.size(); ++k) check.uses[k] += uses_after[k] - uses_before[k];
  return true;
}

}  // namespace kalvo::lsp
