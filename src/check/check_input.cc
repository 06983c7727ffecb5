#include "check/check_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "check/line_layout.h"

namespace kalvo {
namespace {

// As kalvo splits: a separator becomes a line end and a tab, a break mark a bare line end.
constexpr char kSeparator = ';';
constexpr char kBreakMark = '%';
constexpr std::array<char, 3> kSeparatorText = {'\r', '\n', '\t'};
constexpr std::array<char, 2> kBreakText = {'\r', '\n'};

bool is_comment(char column_1) { return column_1 == '*' || column_1 == 'C' || column_1 == 'c'; }

bool is_statement_text(TextKind kind, char c) {
  switch (kind) {
    case TextKind::code:
      return c != ' ' && c != '\t';
    case TextKind::character:
    case TextKind::hollerith:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputChecker::InputChecker(const SynonymTable& table, const CheckSettings& settings)
    : table_(table),
      settings_(settings),
      origins_(table, facts_, settings.checks.has(Check::skipped_occurrence),
               settings.checks.has(Check::inside_identifier)) {
  index_synonyms(table, index_);
  learn_table(table, facts_);
  lexer_.line_length = settings.line_length;
  edits_.reserve(kLineWidth);
  added_.reserve(64);
}

void InputChecker::add(Check check, int64_t record, int64_t column, int32_t entry, int64_t value) {
  if (report_ == nullptr || !settings_.checks.has(check)) return;
  // Two findings of one check at one place about one entry are one finding.
  if (record != added_record_) {
    added_record_ = record;
    added_.clear();
  }
  for (const Added& a : added_) {
    if (a.check == check && a.column == column && a.entry == entry) return;
  }
  added_.push_back({check, column, entry});
  Finding finding;
  finding.file = file_index_;
  finding.check = check;
  finding.line = record;
  finding.column = column;
  finding.entry = entry;
  finding.value = value;
  if (!suppressions_.empty()) {
    finding.suppression = suppressions_.find(check, record);
    if (finding.suppression >= 0) {
      if (!settings_.keep_suppressed) return;
      finding.suppressed = Suppressed::in_source;
    }
  }
  report_->add(finding, std::string_view(original_.data(), static_cast<size_t>(original_length_)));
}

void InputChecker::read_suppression(int64_t record, int32_t columns) {
  const std::string_view text(line_.data(), static_cast<size_t>(trimmed_length(line_, columns)));
  if (!may_hold_suppression(text)) return;
  ParsedSuppression parsed = parse_suppression(text, 2);
  if (!parsed.is_suppression) return;
  suppressions_.add(record, text, parsed);
  if (parsed.bad.empty() || !settings_.checks.has(Check::bad_suppression)) return;
  original_ = line_;
  original_length_ = static_cast<int32_t>(text.size());
  for (const ParsedSuppression::Bad& bad : parsed.bad) {
    Finding finding;
    finding.file = file_index_;
    finding.check = Check::bad_suppression;
    finding.line = record;
    finding.column = bad.column;
    set_bad_suppression(finding, static_cast<int64_t>(bad.what), bad.text);
    report_->add(finding, text);
  }
}

void InputChecker::report_unused_suppressions() {
  if (!settings_.checks.has(Check::unused_suppression)) return;
  for (const SuppressedCheck& entry : suppressions_.checks()) {
    // A check that is off cannot tell whether it would find something.
    if (entry.used || !settings_.checks.has(entry.check)) continue;
    Finding finding;
    finding.file = file_index_;
    finding.check = Check::unused_suppression;
    finding.line = entry.line;
    finding.column = entry.column;
    finding.value = static_cast<int64_t>(entry.check);
    report_->add(finding, suppressions_.directives()[static_cast<size_t>(entry.directive)].text);
  }
}

void InputChecker::write_output(int64_t record, const Line& text, int32_t columns, bool edited) {
  if (output_ == nullptr || stopped_) return;
  const int32_t n = trimmed_length(text, columns);
  if (lines_ != nullptr) {
    // Only the line ends that splitting put in end an output line; each has its CR.
    const std::string_view all(text.data(), static_cast<size_t>(n));
    size_t from = 0;
    for (size_t lf = all.find('\n'); lf != std::string_view::npos; lf = all.find('\n', from)) {
      lines_->line(record, all.substr(from, lf - from - (lf > from && all[lf - 1] == '\r')));
      from = lf + 1;
    }
    lines_->line(record, all.substr(from));
    return;
  }
  OutputMap& map = output_->map;
  auto begin_line = [&] { map.record_of_line.push_back(record); };
  auto end_line = [&] { map.first_column.push_back(static_cast<int32_t>(map.column_of.size())); };
  begin_line();
  for (int32_t k = 1; k <= n; ++k) {
    const char c = text[static_cast<size_t>(k - 1)];
    output_->text += c;
    if (!edited) {
      map.column_of.push_back(k);
      continue;
    }
    const int32_t p = split_map_[static_cast<size_t>(k - 1)];
    if (edited_[static_cast<size_t>(p - 1)] == kSeparator ||
        edited_[static_cast<size_t>(p - 1)] == kBreakMark) {
      // The line ends and the tab that splitting put in map back to no column.
      if (c == '\n') {
        end_line();
        begin_line();
      } else if (c == '\t') {
        map.column_of.push_back(0);
      }
      continue;
    }
    const ColumnOrigin origin = origins_.origin(p);
    map.column_of.push_back(origin.entry < 0 ? origin.column : 0);
  }
  end_line();
  output_->text += "\r\n";
}

IoStatus InputChecker::check(RecordFile& file, int32_t file_index, FindingSink* report,
                             KalvoOutput* output, OutputLineSink* lines) {
  report_ = report;
  output_ = output;
  lines_ = output != nullptr ? lines : nullptr;
  file_index_ = file_index;
  stopped_ = false;
  added_record_ = 0;
  lexer_.reset();
  suppressions_.reset();
  if (output_ != nullptr) *output_ = KalvoOutput{};

  for (int64_t record = 1;; ++record) {
    int32_t columns = 0;
    RecordInfo info;
    const IoStatus status = read_record(file, line_, columns, info);
    if (status < 0) {
      if (report_ != nullptr) report_unused_suppressions();
      return 0;
    }
    if (status > 0) return status;
    // Lines that kalvo drops are looked at only for suppressions.
    if (line_[0] == '*' && line_[1] == ':') {
      if (report_ != nullptr) read_suppression(record, columns);
      continue;
    }
    suppressions_.take_line(record);

    original_length_ = trimmed_length(line_, columns);
    if (report_ != nullptr) original_ = line_;
    if (info.data_length > kLineWidth) {
      add(Check::long_line, record, kLineWidth + 1, -1, info.data_length);
    }
    if (info.cr_column > 0) add(Check::cr_in_line, record, info.cr_column, -1, 0);
    if (record == 1 && begins_with_byte_order_mark(std::string_view(
                           line_.data(), static_cast<size_t>(std::min(columns, 3))))) {
      add(Check::byte_order_mark, record, 1, -1, 0);
    }

    if (is_comment(line_[0])) {
      write_output(record, line_, columns, false);
      continue;
    }
    check_edited_line(record, original_length_);
  }
}

void InputChecker::check_edited_line(int64_t record, int32_t length) {
  const bool look = report_ != nullptr;
  if (look) display_columns(line_.data(), length, input_display_.data());

  origins_.start(line_, length);
  const int32_t edited_length = apply_synonyms(line_, length, table_, index_, &origins_);
  if (entries_sink_ != nullptr) entries_sink_->found(record, origins_.found);
  if (edited_length == kSynonymsOverflow) {
    add(Check::overflow, record, origins_.overflow.column, origins_.overflow.entry,
        kOverflowBySynonym);
    if (output_ != nullptr && !stopped_) {
      stopped_ = true;
      output_->stop_record = record;
      output_->stop_code = 2000;
    }
    return;
  }
  origins_.finish(line_);
  for (const EntryPlace& place : origins_.skipped) {
    add(Check::skipped_occurrence, record, place.column, place.entry, 0);
  }
  for (const EntryPlace& place : origins_.inside) {
    add(Check::inside_identifier, record, place.column, place.entry, 0);
  }

  edited_ = line_;
  const bool has_marks =
      find_either(line_.data(), line_.data() + edited_length, kSeparator, kBreakMark) != nullptr;
  int32_t columns = 0;
  if (split_statements(line_, edited_length, kSeparator, kBreakMark, kSeparatorText, kBreakText,
                       columns, split_map_) != 0) {
    // The first edited column that did not fit whole.
    const int32_t last = split_map_[kLineWidth - 1];
    int32_t width = 1;
    if (edited_[static_cast<size_t>(last - 1)] == kSeparator) width = 3;
    if (edited_[static_cast<size_t>(last - 1)] == kBreakMark) width = 2;
    int32_t taken = 0;
    for (int32_t k = kLineWidth; k >= 1 && split_map_[static_cast<size_t>(k - 1)] == last; --k) {
      ++taken;
    }
    const int32_t cut = taken < width ? last : std::min(last + 1, edited_length);
    add(Check::overflow, record, origins_.origin(cut).column, -1, kOverflowBySplit);
    if (output_ != nullptr && !stopped_) {
      stopped_ = true;
      output_->stop_record = record;
      output_->stop_code = 2001;
    }
    return;
  }
  write_output(record, line_, columns, true);
  if (!look) return;

  const int32_t sequence_from =
      sequence_field_column(original_.data(), length, input_display_.data(), settings_.line_length);
  lay_out_line(edited_.data(), edited_length, line_.data(), columns, split_map_, origins_,
               settings_.line_length, sequence_from, output_display_, layout_);
  marks_.clear();
  lexer_.lex_line(edited_.data(), edited_length, layout_, kinds_, marks_);
  for (const MarkFinding& mark : marks_) {
    add(mark.check, record, origins_.origin(mark.column).column, -1, mark.value);
  }

  if (origins_.changed() && settings_.checks.has(Check::edit_in_comment)) {
    ColumnOrigin last{0, -1};
    for (int32_t p = 1; p <= edited_length; ++p) {
      const ColumnOrigin origin = origins_.origin(p);
      if (origin.entry >= 0 && kinds_[static_cast<size_t>(p - 1)] == TextKind::comment &&
          (origin.entry != last.entry || origin.column != last.column)) {
        add(Check::edit_in_comment, record, origin.column, origin.entry, 0);
        last = origin;
      }
    }
  }

  if (settings_.line_length > 0 && (origins_.changed() || has_marks) &&
      (settings_.checks.has(Check::line_length) || settings_.checks.has(Check::sequence_field))) {
    check_output_lines(record, edited_length, columns, has_marks, sequence_from);
  }
}

int32_t InputChecker::growth_between(int32_t from, int32_t to) {
  edits_.clear();
  int32_t growth = 0;
  for (const LineEdit& edit : origins_.edits) {
    if (edit.column <= from || edit.column > to) continue;
    growth += edit.growth;
    // From left to right, the substitutions at one place in the order they were made:
    // inserted in place, as the few of one output line need no more and allocate nothing.
    edits_.push_back(edit);
    for (size_t k = edits_.size() - 1; k > 0 && edits_[k - 1].column > edit.column; --k) {
      std::swap(edits_[k - 1], edits_[k]);
    }
  }
  return growth;
}

int32_t InputChecker::first_growing(int32_t display, int32_t limit) const {
  // From where the text would stand without them, the substitutions of edits_ taken from
  // left to right: the one that takes it past `limit`, else the first that grows.
  int32_t first = -1;
  for (const LineEdit& edit : edits_) {
    display += edit.growth;
    if (edit.growth <= 0) continue;
    if (display > limit) return edit.entry;
    if (first < 0) first = edit.entry;
  }
  return first;
}

int32_t InputChecker::first_shortening() const {
  for (const LineEdit& edit : edits_) {
    if (edit.growth < 0) return edit.entry;
  }
  return -1;
}

void InputChecker::check_output_lines(int64_t record, int32_t length, int32_t columns, bool split,
                                      int32_t sequence_from) {
  const int32_t line_length = settings_.line_length;
  // The edited columns from `field_begin` on came from the sequence field: a substitution
  // keeps the order of what it leaves, and gives its text the column of the occurrence.
  int32_t field_begin = length + 1;
  while (sequence_from > 0 && field_begin > 1 &&
         origins_.origin(field_begin - 1).column >= sequence_from) {
    --field_begin;
  }
  // Where the sequence field stands behind comment text, it is comment text wherever it
  // goes: what pushes statement text behind the line length is line-length's. Text that
  // begins inside a character or Hollerith constant which closes on the line is that
  // constant's, meant to be read. Looked at when it matters.
  int8_t field_known = sequence_from > 0 && settings_.checks.has(Check::sequence_field) ? -1 : 0;
  auto field = [&] {
    if (field_known < 0) {
      field_known = 1;
      for (int32_t p = 1; p <= length && field_known == 1; ++p) {
        if (kinds_[static_cast<size_t>(p - 1)] == TextKind::comment &&
            origins_.origin(p).column < sequence_from) {
          field_known = 0;
        }
      }
      if (field_known == 1 && field_begin <= length && !lexer_.in_constant()) {
        const TextKind kind = kinds_[static_cast<size_t>(field_begin - 1)];
        if (kind == TextKind::character || kind == TextKind::hollerith) field_known = 0;
      }
    }
    return field_known == 1;
  };
  auto mark_of = [&](int32_t line_end) {
    return edited_[static_cast<size_t>(split_map_[static_cast<size_t>(line_end - 1)] - 1)];
  };
  // Statement text of the edited column behind output column k, and whether it stands in
  // the sequence field.
  auto statement_text = [&](int32_t k) {
    const auto i = static_cast<size_t>(split_map_[static_cast<size_t>(k - 1)] - 1);
    return edited_[i] != kSeparator && edited_[i] != kBreakMark &&
           is_statement_text(kinds_[i], line_[static_cast<size_t>(k - 1)]);
  };
  auto in_field = [&](int32_t k) { return split_map_[static_cast<size_t>(k - 1)] >= field_begin; };
  // The first output column of the field: the output keeps the edited columns' order.
  int32_t field_begin_output = columns + 1;
  while (field_begin_output > 1 && in_field(field_begin_output - 1)) --field_begin_output;
  for (int32_t begin = 1, end = 1; begin <= columns; begin = end + 1) {
    // The output line in columns [begin, end); end holds its LF, if any.
    const void* lf =
        std::memchr(line_.data() + begin - 1, '\n', static_cast<size_t>(columns - begin + 1));
    end = lf != nullptr ? static_cast<int32_t>(static_cast<const char*>(lf) - line_.data()) + 1
                        : columns + 1;
    // Most lines end in front of the line length and hold no text of the sequence field
    // (which is the end of the line): nothing to look at. The display columns grow along
    // the line; the CR in front of an LF has none.
    int32_t tail = end - 1;
    if (tail >= begin && line_[static_cast<size_t>(tail - 1)] == '\r') --tail;
    if (tail < begin ||
        (output_display_[static_cast<size_t>(tail - 1)] <= line_length && !in_field(tail))) {
      continue;
    }
    // Its first statement text behind the line length, or of the sequence field in front
    // of it.
    int32_t at = 0;
    bool into_statement = false;
    for (int32_t k = begin; k <= tail && at == 0; ++k) {
      const bool behind = output_display_[static_cast<size_t>(k - 1)] > line_length;
      if (!behind && !in_field(k)) continue;
      if (!statement_text(k)) continue;
      if (in_field(k)) {
        // Text of the sequence field that stays behind the line length is never read.
        if (behind || !field()) continue;
        into_statement = true;
      } else if (!behind) {
        continue;
      }
      at = k;
    }
    if (at == 0) continue;
    // Its last statement text, the field aside.
    int32_t last = 0;
    for (int32_t k = tail; k >= begin && last == 0; --k) {
      if (statement_text(k) && !in_field(k)) last = k;
    }
    if (at == 0) continue;
    // Statement text pushed behind the line length is pushed into the field only on the
    // output line that still holds text of it: not on the others of a split line, nor
    // where a synonym's target took in the field's text.
    const bool holds_field = into_statement || (tail >= field_begin_output && field());
    const Check check = holds_field ? Check::sequence_field : Check::line_length;
    if (!settings_.checks.has(check)) continue;

    // What moved the text: only the substitutions on this output line, in front of it or
    // of the text itself, take part.
    const int32_t from =
        begin > 1 ? origins_.origin(split_map_[static_cast<size_t>(begin - 2)]).column : 0;
    const int32_t column = origins_.origin(split_map_[static_cast<size_t>(at - 1)]).column;
    const int32_t display = output_display_[static_cast<size_t>(at - 1)];
    int32_t entry = -1;
    bool by_split = false;
    if (into_statement) {
      // Behind a mark, the split took away the text in front of the sequence field.
      by_split = begin > 1;
      if (growth_between(from, column) < 0 || !by_split) entry = first_shortening();
    } else {
      // A statement split from its line that passes the line length without the
      // synonyms is too long as it is written.
      if (split && last > 0) {
        const int32_t last_column =
            origins_.origin(split_map_[static_cast<size_t>(last - 1)]).column;
        by_split =
            output_display_[static_cast<size_t>(last - 1)] - growth_between(from, last_column) >
            line_length;
      }
      const int32_t growth = growth_between(from, column);
      if (growth > 0 || !by_split) entry = first_growing(display - growth, line_length);
      if (entry < 0 && !by_split) by_split = split;
    }
    // The mark in front of this output line, or for the first one the mark behind it.
    const char mark = begin > 1 ? mark_of(begin - 1) : end <= columns ? mark_of(end) : 0;
    add(check, record, column, entry,
        length_value(line_length, by_split ? mark : 0, into_statement));
  }
}

}  // namespace kalvo
