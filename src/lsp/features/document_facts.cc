/*
 * Reads a document's facts in two passes over its text, one for the output with its map and one
 * for the substitutions. After an edit it can instead build them from the old facts, reading only
 * the replaced records again. The splice walks the windows in order and alternates between a
 * stretch of old records and the newly read records of a window. Output lines and substitutions
 * are appended in step, so both describe the same records at each point.
 */
#include "lsp/features/document_facts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <memory>

#include "check/build_output_map.h"

namespace kalvo::lsp {

IoStatus read_document_facts(std::string_view text, const SynonymTable& table,
                             DocumentFacts& facts) {
  const auto file = std::make_unique<RecordFile>();
  IoStatus status = open_memory(*file, text, "");
  // A status other than 0 skips the work but not the close, so the file is closed on each path
  // before the status is returned.
  if (status == 0) status = build_output_map(*file, table, facts.output);
  (void)close_file(*file);
  if (status != 0) return status;
  SubstitutionFinder finder(table);
  // The first pass has used up the file, so the same text is opened again from its start.
  status = open_memory(*file, text, "");
  if (status == 0) status = find_document_substitutions(*file, finder, facts.substitutions);
  (void)close_file(*file);
  return status;
}

namespace {

// Byte offsets of each output line of `text` (CR LF ended), and its end.
std::vector<size_t> output_line_starts(std::string_view text) {
  // There is one start more than there are lines: "A\r\nB\r\n" gives 0, 3, 6, so line k is the
  // bytes from starts[k] to starts[k + 1].
  std::vector<size_t> starts{0};
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    starts.push_back(at + 1);
  }
  // A text that ends in a line feed, or is empty, already has its end as the last start. Adding it
  // again would count a line that is not there.
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

// Appends output lines [from, to) of `part` to `out`, their records moved by `shift`.
void append_lines(KalvoOutput& out, const KalvoOutput& part, const std::vector<size_t>& starts,
                  size_t from, size_t to, int64_t shift) {
  const OutputMap& map = part.map;
  for (size_t line = from; line < to; ++line) {
    out.map.record_of_line.push_back(map.record_of_line[line] + shift);
    const auto begin = static_cast<size_t>(map.first_column[line]);
    const auto end = static_cast<size_t>(map.first_column[line + 1]);
    out.map.column_of.insert(out.map.column_of.end(), map.column_of.begin() + begin,
                             map.column_of.begin() + end);
    // Only the end of each line is pushed, as its start is the end of the line before it.
    out.map.first_column.push_back(static_cast<int32_t>(out.map.column_of.size()));
  }
  // Output lines lie one behind the other, so their text is copied as one block, line ends
  // included.
  out.text.append(part.text, starts[from], starts[to] - starts[from]);
}

// Appends records [from, to) of `part` to `out`.
void append_records(DocumentSubstitutions& out, DocumentSubstitutions& part, int64_t from,
                    int64_t to) {
  for (int64_t record = from; record < to; ++record) {
    const auto r = static_cast<size_t>(record - 1);
    out.kinds.push_back(part.kinds[r]);
    for (uint32_t k = part.first[r]; k < part.first[r + 1]; ++k) {
      // The strings are moved out of `part`, so a record may be appended from it only once.
      out.substitutions.push_back(std::move(part.substitutions[k]));
    }
    out.first.push_back(static_cast<uint32_t>(out.substitutions.size()));
  }
}

// The output lines of records [first, end): those whose record is in it.
std::pair<size_t, size_t> lines_of_records(const OutputMap& map, int64_t first, int64_t end) {
  const auto& records = map.record_of_line;
  // The search needs record_of_line in ascending order. A record without output gives an empty
  // range at the place where its lines would be: with lines of records 1, 1, 3 the window [2, 3)
  // gives {2, 2}.
  return {
      static_cast<size_t>(std::lower_bound(records.begin(), records.end(), first) -
                          records.begin()),
      static_cast<size_t>(std::lower_bound(records.begin(), records.end(), end) - records.begin())};
}

}  // namespace

bool splice_document_facts(DocumentFacts& facts, std::string_view text, const LineIndex& lines,
                           std::span<const RecordWindow> windows, const SynonymTable& table) {
  if (facts.output.stop_record != 0 || facts.substitutions.overflow_record != 0) return false;
  const std::vector<size_t>& record_starts = lines.record_starts;
  // A record behind the last one starts at the end of the text, so a window that reaches the end
  // needs no case of its own.
  const auto start_of = [&](int64_t record) {
    return static_cast<size_t>(record - 1) < record_starts.size()
               ? record_starts[static_cast<size_t>(record - 1)]
               : text.size();
  };
  // The windows are all read before anything is moved out of `facts`, so giving up in this loop
  // leaves the old facts whole.
  std::vector<DocumentFacts> parts(windows.size());
  for (size_t w = 0; w < windows.size(); ++w) {
    const RecordWindow& window = windows[w];
    const size_t begin = start_of(window.new_first);
    const std::string_view records = text.substr(begin, start_of(window.new_end) - begin);
    DocumentFacts& part = parts[w];
    // The cut-out text must split into as many records as the window has in the whole text, or the
    // records behind it would get wrong numbers.
    if (read_document_facts(records, table, part) != 0 || part.output.stop_record != 0 ||
        part.substitutions.overflow_record != 0 ||
        part.substitutions.records() != window.new_end - window.new_first) {
      return false;
    }
  }
  DocumentSubstitutions& old_substitutions = facts.substitutions;
  const KalvoOutput& old_output = facts.output;
  const std::vector<size_t> old_starts = output_line_starts(old_output.text);
  // append_lines indexes the starts by output line, so text and map must agree on the number of
  // lines.
  if (old_starts.size() != old_output.map.record_of_line.size() + 1) return false;
  DocumentFacts now;
  now.output.text.reserve(old_output.text.size());
  now.output.map.column_of.reserve(old_output.map.column_of.size());
  int64_t record = 1;
  size_t line = 0;
  int64_t shift = 0;
  for (size_t w = 0; w < windows.size(); ++w) {
    const RecordWindow& window = windows[w];
    const auto [first_line, end_line] =
        lines_of_records(old_output.map, window.old_first, window.old_end);
    append_records(now.substitutions, old_substitutions, record, window.old_first);
    append_lines(now.output, old_output, old_starts, line, first_line, shift);
    DocumentFacts& part = parts[w];
    append_records(now.substitutions, part.substitutions, 1, part.substitutions.records() + 1);
    // A part counts its records from 1. With new_first 5, its record 1 becomes record 5 by a shift
    // of 4.
    append_lines(now.output, part.output, output_line_starts(part.output.text), 0,
                 part.output.map.record_of_line.size(), window.new_first - 1);
    record = window.old_end;
    line = end_line;
    // The shift is set, not added up, because new_end already counts what earlier windows inserted
    // or removed. If old records [3, 4) became [3, 6), the shift is 2 and old record 4 becomes 6.
    shift = window.new_end - window.old_end;
  }
  append_records(now.substitutions, old_substitutions, record, old_substitutions.records() + 1);
  append_lines(now.output, old_output, old_starts, line, old_output.map.record_of_line.size(),
               shift);
  // The last check compares the spliced records with the line index of the new text.
  if (now.substitutions.records() != static_cast<int64_t>(record_starts.size())) return false;
  facts = std::move(now);
  return true;
}

}  // namespace kalvo::lsp
