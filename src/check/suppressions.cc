/*
 * Turns a line into a word, its checks and its faults, then builds the parses of one file into
 * line ranges looked up by check and line. parse_suppression() keeps no state; add() appends
 * entries to checks_, whose positions serve as handles in open_, in waiting_ and in what find()
 * returns. Lines must come in ascending order, as an enable closes a range opened earlier and a
 * waiting entry covers nothing until take_line() passes it a line.
 */
#include "check/suppressions.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kalvo {
namespace {

constexpr std::string_view kMark = "kalvo-check:";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(std::string_view line, size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

std::optional<SuppressionWord> word_of(std::string_view word) {
  if (word == "disable-next-line") return SuppressionWord::disable_next_line;
  if (word == "disable") return SuppressionWord::disable;
  if (word == "enable") return SuppressionWord::enable;
  return std::nullopt;
}

int64_t column_of(size_t at) { return static_cast<int64_t>(at) + 1; }

}  // namespace

// The reason and the fault texts are views into `line`, which must outlive the result; add()
// copies what it keeps.
ParsedSuppression parse_suppression(std::string_view line, size_t prefix_length) {
  ParsedSuppression parsed;
  size_t at = skip_blanks(line, std::min(prefix_length, line.size()));
  if (line.substr(at, kMark.size()) != kMark) return parsed;
  parsed.is_suppression = true;
  at = skip_blanks(line, at + kMark.size());
  size_t end = at;
  while (end < line.size() && !is_blank(line[end])) ++end;
  const std::string_view word = line.substr(at, end - at);
  const std::optional<SuppressionWord> known = word_of(word);
  if (!known) {
    parsed.bad.push_back({word.empty() ? BadSuppression::no_check : BadSuppression::unknown_word,
                          column_of(at), word});
    // With no names in the result, add() ignores it, so the default left in `word` has no effect.
    return parsed;
  }
  parsed.word = *known;
  // Names separated by commas, blanks allowed around them; the first name that no comma
  // follows ends the list.
  at = skip_blanks(line, end);
  // A comma at the end of the line brings one more pass with an empty name: "*: kalvo-check:
  // disable line-length," gives line-length at column 25 and no_check at column 37.
  for (;;) {
    end = at;
    while (end < line.size() && !is_blank(line[end]) && line[end] != ',') ++end;
    const std::string_view name = line.substr(at, end - at);
    if (name.empty()) {
      parsed.bad.push_back({BadSuppression::no_check, column_of(at), name});
    } else if (const std::optional<Check> check = find_check(name)) {
      parsed.names.push_back({*check, column_of(at)});
    } else {
      parsed.bad.push_back({BadSuppression::unknown_check, column_of(at), name});
    }
    const size_t next = skip_blanks(line, end);
    if (next >= line.size() || line[next] != ',') {
      at = next;
      break;
    }
    at = skip_blanks(line, next + 1);
  }
  std::string_view reason = line.substr(std::min(at, line.size()));
  if (reason.substr(0, 2) == "--") reason = reason.substr(skip_blanks(reason, 2));
  while (!reason.empty() && is_blank(reason.back())) reason.remove_suffix(1);
  parsed.reason = reason;
  return parsed;
}

void SuppressionList::reset() {
  directives_.clear();
  checks_.clear();
  waiting_ = kNoneWaiting;
  // -1 and not zero, as 0 is the index of the first entry.
  open_.fill(-1);
}

void SuppressionList::add(int64_t line, std::string_view text, ParsedSuppression& parsed) {
  if (parsed.names.empty()) return;
  const auto directive = static_cast<int32_t>(directives_.size());
  directives_.push_back({line, std::string(text), std::string(parsed.reason)});
  for (const ParsedSuppression::Name& name : parsed.names) {
    int32_t& open = open_[static_cast<size_t>(name.check)];
    // The parse keeps only check and column, so the spelling is cut from `text`, which must be the
    // parsed line.
    const std::string_view written =
        text.substr(static_cast<size_t>(name.column - 1), check_info(name.check).name.size());
    SuppressedCheck entry{name.check, line, name.column};
    entry.directive = directive;
    switch (parsed.word) {
      case SuppressionWord::disable_next_line:
        // Only the first of several stacked lines sets the index; later entries lie behind it.
        if (waiting_ == kNoneWaiting) waiting_ = checks_.size();
        break;
      case SuppressionWord::disable:
        // Also met by a name given twice in one list; the first disable stays open and the second
        // adds no entry.
        if (open >= 0) {
          parsed.bad.push_back({BadSuppression::already_disabled, name.column, written});
          continue;
        }
        entry.first = line + 1;
        entry.last = std::numeric_limits<int64_t>::max();
        // The index that the push_back below will fill.
        open = static_cast<int32_t>(checks_.size());
        break;
      case SuppressionWord::enable:
        if (open < 0) {
          parsed.bad.push_back({BadSuppression::not_disabled, name.column, written});
        } else {
          checks_[static_cast<size_t>(open)].last = line - 1;
          open = -1;
        }
        continue;
    }
    checks_.push_back(entry);
  }
}

void SuppressionList::cover_waiting(int64_t line) {
  for (size_t k = waiting_; k < checks_.size(); ++k) {
    SuppressedCheck& entry = checks_[k];
    // Entries of a plain disable can lie among the waiting ones; their `last` is never 0, so they
    // keep their range.
    if (entry.last == 0) {
      entry.first = line;
      entry.last = line;
    }
  }
  waiting_ = kNoneWaiting;
}

// Where several entries cover the line, the one added first is returned.
int32_t SuppressionList::find(Check check, int64_t line) const {
  for (size_t k = 0; k < checks_.size(); ++k) {
    const SuppressedCheck& entry = checks_[k];
    if (entry.check == check && entry.first <= line && line <= entry.last) {
      return static_cast<int32_t>(k);
    }
  }
  return -1;
}

int32_t SuppressionList::find(Check check, int64_t line) {
  // as_const picks the const overload; without it this would call itself without end.
  const int32_t k = std::as_const(*this).find(check, line);
  if (k >= 0) checks_[static_cast<size_t>(k)].used = true;
  return k;
}

}  // namespace kalvo
