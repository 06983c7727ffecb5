/*
 * Builds each fix by rehearsal: read the text as it is, predict the list of findings the edit
 * should leave, apply the edit to a copy, read that copy and compare. Any difference from the
 * prediction, or any failed read, means no fix. The fixes for sources go through check_text with
 * the caller's table and settings; those for the synonym file go through read_synonym_text, which
 * builds a fresh table each time, and same_table compares the two tables. Removing a duplicate
 * also runs the documents passed in through both tables. No state is kept between calls, so the
 * text passed in has to be the current one.
 */
#include "lsp/features/code_actions.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "check/build_output_map.h"
#include "check/check_synonym_file.h"
#include "lsp/features/references.h"
#include "lsp/session/positions.h"

namespace kalvo::lsp {
namespace {

// What a finding says, without where its source line is kept.
using Said = std::tuple<Check, int64_t, int64_t, int32_t, int64_t>;
// The predictions below adjust this tuple by index: 1 is the line, 2 the column, 3 the entry.
// Reordering the members would make them shift the wrong value without a type error where the
// types convert.
Said said(const Finding& f) { return {f.check, f.line, f.column, f.entry, f.value}; }

struct CheckedText {
  Report report;
  KalvoOutput output;
};

// Returns false when the text cannot be opened or the check fails; `out` is then not to be relied
// on. The file is closed either way.
bool check_text(std::string_view text, const SynonymTable& table, const CheckSettings& settings,
                CheckedText& out) {
  const auto file = std::make_unique<RecordFile>();
  const auto checker = std::make_unique<InputChecker>(table, settings);
  IoStatus status = open_memory(*file, text, "");
  if (status == 0) status = checker->check(*file, 1, &out.report, &out.output);
  (void)close_file(*file);
  // Both runs are sorted, so their findings can be compared as plain vectors.
  out.report.sort();
  return status == 0;
}

struct SynonymsRead {
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymFile file;
  Report report;
};

bool read_synonym_text(std::string_view text, SynonymsRead& out) {
  const auto file = std::make_unique<RecordFile>();
  out.file.source.name = "kalvo.syn";
  // Every check, so that nothing else said about the file may change unseen.
  CheckSet checks;
  for (bool& on : checks.on) on = true;
  IoStatus status = open_memory(*file, text, "");
  if (status == 0) status = check_synonym_file(*file, *out.table, out.file, checks, out.report);
  (void)close_file(*file);
  out.report.sort();
  return status == 0;
}

// The data of record `record`: its bytes up to the first CR or LF.
std::string_view record_data(std::string_view text, const LineIndex& lines, int64_t record) {
  // A record out of range gives empty data, which the column test in tab_continuation_fix then
  // turns down.
  if (record < 1 || static_cast<size_t>(record) > lines.record_starts.size()) return {};
  const std::string_view rest = text.substr(lines.record_starts[static_cast<size_t>(record - 1)]);
  return rest.substr(0, std::min(rest.find_first_of("\r\n"), rest.size()));
}

// Whether `b` is `a` without its entry `left_out` (none when -1).
bool same_table(const SynonymTable& a, const SynonymTable& b, int32_t left_out) {
  if (b.count != a.count - (left_out >= 0 ? 1 : 0)) return false;
  for (int32_t k = 0; k < b.count; ++k) {
    // From `left_out` on, `a` is read one entry further. With three entries and `left_out` 1,
    // entries 0 and 1 of `b` are compared with 0 and 2 of `a`.
    const Synonym& x = a.entries[static_cast<size_t>(left_out < 0 || k < left_out ? k : k + 1)];
    const Synonym& y = b.entries[static_cast<size_t>(k)];
    if (x.target != y.target || x.synonym != y.synonym) return false;
  }
  return true;
}

}  // namespace

std::optional<Fix> tab_continuation_fix(std::string_view text, const SynonymTable& table,
                                        const CheckSettings& settings, int64_t record,
                                        int64_t column) {
  const LineIndex lines = index_lines(text);
  const std::string_view data = record_data(text, lines, record);
  // The column counts from 1, so the byte in front of it is `data[column - 2]`, which needs a
  // column of at least 2.
  if (column < 2 || column > static_cast<int64_t>(std::min<size_t>(data.size(), kLineWidth))) {
    return std::nullopt;
  }
  // The ';' right in front of the statement, or one blank (which kalvo drops) between.
  const auto c = static_cast<size_t>(column);
  // In "      J = 2;1 + 5" the digit is at column 13 and `data[11]` is the ';'. Two blanks go in
  // at column 13: kalvo drops one and the other keeps the digit away from the tab.
  RecordEdit edit{record, static_cast<int32_t>(column), 0, "  "};
  if (data[c - 2] != ';') {
    if (c < 3 || data[c - 3] != ';' || data[c - 2] != ' ') return std::nullopt;
    // In "      J = 2; 1 + 5" the digit is at column 14 and one blank is already there, so a
    // single one at column 13 is enough.
    edit = {record, static_cast<int32_t>(column - 1), 0, " "};
  }

  CheckedText before;
  if (!check_text(text, table, settings, before)) return std::nullopt;
  std::vector<Said> expected;
  bool found = false;
  for (const Finding& f : before.report.findings) {
    // This finding is left out of the prediction, because the edit is meant to remove it.
    if (f.check == Check::tab_continuation && f.line == record && f.column == column) {
      found = true;
      continue;
    }
    Said s = said(f);
    // The findings behind the blanks move with the text.
    if (f.line == record && f.column >= edit.column && f.check != Check::long_line) {
      // In "      J = 2;1 + 5;S = 'A;B'" the finding at the ';' inside the string moves from
      // column 25 to 27. A long-line finding is expected to keep its column.
      std::get<2>(s) += static_cast<int64_t>(edit.inserted.size());
    }
    expected.push_back(s);
  }
  // The diagnostic may be older than the text; without a finding at exactly this place there is
  // nothing to fix.
  if (!found) return std::nullopt;

  std::string changed(text);
  changed.insert(
      lines.record_starts[static_cast<size_t>(record - 1)] + static_cast<size_t>(edit.column - 1),
      edit.inserted);
  CheckedText after;
  if (!check_text(changed, table, settings, after)) return std::nullopt;
  std::vector<Said> got;
  for (const Finding& f : after.report.findings) got.push_back(said(f));
  // Lines, columns, entries and values all have to agree, so a statement that the blanks push past
  // the line width is refused if that brings a new finding.
  if (got != expected) return std::nullopt;

  // kalvo's output gains one blank, right behind the tab of that record's line.
  const std::string& old_text = before.output.text;
  const std::string& new_text = after.output.text;
  const auto differ = std::mismatch(old_text.begin(), old_text.end(), new_text.begin()).first;
  const auto at = static_cast<size_t>(differ - old_text.begin());
  // Together these say that the new output is the old one with a single blank put in behind a tab:
  // "\t1 + 5" becomes "\t 1 + 5", with `at` on the blank. `at == 0` is tested before `new_text[at
  // - 1]` is read.
  if (new_text.size() != old_text.size() + 1 || at == 0 || new_text[at] != ' ' ||
      new_text[at - 1] != '\t' || new_text.compare(at + 1, std::string::npos, old_text, at) != 0 ||
      after.output.stop_record != before.output.stop_record) {
    return std::nullopt;
  }
  const int64_t line =
      std::count(new_text.begin(), new_text.begin() + static_cast<ptrdiff_t>(at), '\n') + 1;
  // The blank must have landed on an output line that stems from the edited record, not on some
  // other line that begins with a tab.
  if (after.output.map.record(line) != record) return std::nullopt;
  return Fix{"Put a blank behind the ';' so that the statement is not read as a continuation line",
             std::move(edit)};
}

std::optional<Fix> suppression_fix(std::string_view text, const SynonymTable& table,
                                   const CheckSettings& settings, int64_t record, int64_t column,
                                   Check check) {
  if (check == Check::overflow) return std::nullopt;
  const LineIndex lines = index_lines(text);
  if (record < 1 || static_cast<size_t>(record) > lines.record_starts.size()) return std::nullopt;
  CheckedText before;
  if (!check_text(text, table, settings, before)) return std::nullopt;
  bool found = false;
  std::vector<Said> expected;
  for (const Finding& f : before.report.findings) {
    if (f.check == check && f.line == record) {
      // The directive silences the check on the whole record, so all its findings there leave the
      // prediction, but at least one must be at the requested column.
      found = found || f.column == column;
      continue;
    }
    Said s = said(f);
    if (f.line >= record) ++std::get<1>(s);
    expected.push_back(s);
  }
  if (!found) return std::nullopt;

  // The new line ends as the record does.
  const size_t start = lines.record_starts[static_cast<size_t>(record - 1)];
  // A last record without a line end has `data_end` at the end of the text; the substr below is
  // then empty and "\n" is chosen.
  const size_t data_end = std::min(text.find_first_of("\r\n", start), text.size());
  const std::string_view line_end =
      text.substr(data_end, 2) == "\r\n" ? std::string_view("\r\n") : std::string_view("\n");
  const std::string_view name = check_info(check).name;
  RecordEdit edit{record, 1, 0, "*: kalvo-check: disable-next-line "};
  edit.inserted += name;
  edit.inserted += line_end;
  std::string changed(text);
  changed.insert(start, edit.inserted);
  CheckedText after;
  if (!check_text(changed, table, settings, after)) return std::nullopt;
  std::vector<Said> got;
  for (const Finding& f : after.report.findings) got.push_back(said(f));
  // kalvo drops the new line: its .for text stays byte for byte.
  const int64_t stop = before.output.stop_record;
  // The record where kalvo stops moves down with the text: with `record` 2, a stop at 5 must
  // become 6, while a stop at 1 stays. The stop code has to be the same.
  if (got != expected || after.output.text != before.output.text ||
      after.output.stop_code != before.output.stop_code ||
      after.output.stop_record != (stop >= record ? stop + 1 : stop)) {
    return std::nullopt;
  }
  Fix fix{"suppress " + std::string(name) + " on this line", std::move(edit)};
  // Silencing a finding does not cure its cause, so the client should not pick it as the default
  // fix.
  fix.preferred = false;
  return fix;
}

std::optional<Fix> synonym_suppression_fix(std::string_view synonym_text, int64_t line,
                                           Check check) {
  SynonymsRead before;
  if (!read_synonym_text(synonym_text, before)) return std::nullopt;
  bool found = false;
  std::vector<Said> expected;
  for (const Finding& f : before.report.findings) {
    // No column is asked for here: any finding of the check on the line will do.
    if (f.check == check && f.line == line) {
      found = true;
      continue;
    }
    Said s = said(f);
    if (f.line >= line) ++std::get<1>(s);
    expected.push_back(s);
  }
  if (!found) return std::nullopt;

  const LineIndex lines = index_lines(synonym_text);
  if (line < 1 || static_cast<size_t>(line) > lines.record_starts.size()) return std::nullopt;
  const size_t start = lines.record_starts[static_cast<size_t>(line - 1)];
  const size_t data_end = std::min(synonym_text.find_first_of("\r\n", start), synonym_text.size());
  const std::string_view name = check_info(check).name;
  RecordEdit edit{line, 1, 0, "* kalvo-check: disable-next-line "};
  edit.inserted += name;
  edit.inserted += synonym_text.substr(data_end, 2) == "\r\n" ? "\r\n" : "\n";
  std::string changed(synonym_text);
  changed.insert(start, edit.inserted);
  SynonymsRead after;
  if (!read_synonym_text(changed, after) || !same_table(*before.table, *after.table, -1)) {
    return std::nullopt;
  }
  std::vector<Said> got;
  for (const Finding& f : after.report.findings) got.push_back(said(f));
  if (got != expected) return std::nullopt;
  Fix fix{"suppress " + std::string(name) + " on this line", std::move(edit)};
  fix.preferred = false;
  return fix;
}

std::optional<Fix> duplicate_target_fix(std::string_view synonym_text, int64_t line,
                                        const std::vector<std::string_view>& documents) {
  SynonymsRead before;
  if (!read_synonym_text(synonym_text, before)) return std::nullopt;
  const Finding* fixed = nullptr;
  for (const Finding& f : before.report.findings) {
    if (f.check == Check::duplicate_target && f.line == line) fixed = &f;
  }
  const int32_t entry = entry_defined_on(before.file, line);
  // Both are needed: the finding supplies the first definition for the title, and the entry tells
  // which one disappears from the table.
  if (fixed == nullptr || entry < 0) return std::nullopt;

  // The line goes with its line end.
  const LineIndex lines = index_lines(synonym_text);
  const size_t begin = lines.record_starts[static_cast<size_t>(line - 1)];
  const size_t end = static_cast<size_t>(line) < lines.record_starts.size()
                         ? lines.record_starts[static_cast<size_t>(line)]
                         : synonym_text.size();
  std::string changed(synonym_text);
  changed.erase(begin, end - begin);
  SynonymsRead after;
  if (!read_synonym_text(changed, after) || !same_table(*before.table, *after.table, entry)) {
    return std::nullopt;
  }
  // Everything else said about the file stays, on the lines that moved up.
  std::vector<Said> expected;
  for (const Finding& f : before.report.findings) {
    // Findings that refer to the removed entry go as well, even when they are reported on another
    // line.
    if (f.line == line || f.entry == entry) continue;
    Said s = said(f);
    // Lines and entries are renumbered separately, since comment lines take up a line but no
    // entry.
    if (f.line > line) --std::get<1>(s);
    if (f.entry > entry) --std::get<3>(s);
    expected.push_back(s);
  }
  std::vector<Said> got;
  for (const Finding& f : after.report.findings) got.push_back(said(f));
  if (got != expected) return std::nullopt;

  // Every document comes out of kalvo as it did.
  for (const std::string_view document : documents) {
    // A second definition is not always idle. With "/N/1/", "/A/N/" and "/N/2/", the text "X = A"
    // first becomes "X = N" and then "X = 2"; without the third line it would stay "X = N".
    KalvoOutput old_output;
    KalvoOutput new_output;
    const auto file = std::make_unique<RecordFile>();
    // One RecordFile serves both runs, so it is closed before it is opened again. The first
    // failure skips the remaining steps, and its status refuses the fix below.
    IoStatus status = open_memory(*file, document, "");
    if (status == 0) status = build_output_map(*file, *before.table, old_output);
    (void)close_file(*file);
    if (status == 0) status = open_memory(*file, document, "");
    if (status == 0) status = build_output_map(*file, *after.table, new_output);
    (void)close_file(*file);
    // The document itself is not edited, so the stop record must be equal without any shift.
    if (status != 0 || old_output.text != new_output.text ||
        old_output.stop_record != new_output.stop_record) {
      return std::nullopt;
    }
  }

  const SynonymTable& table = *before.table;
  std::string title = "Remove this definition of '";
  append_quoted(title, line_text(table.entries[static_cast<size_t>(entry)].target));
  title += "': line ";
  // The finding's own entry is the earlier definition, while `entry` is the one being removed;
  // swapping them would make the title name the wrong line.
  title += std::to_string(before.file.source.line_of_entry[static_cast<size_t>(fixed->entry)]);
  title += " defines it first, and this one never applies";
  return Fix{std::move(title),
             RecordEdit{line, 1, static_cast<int64_t>(end - begin), std::string()}};
}

}  // namespace kalvo::lsp
