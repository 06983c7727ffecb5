// Suppressions written in a checked file, on lines that kalvo drops (the "*:" lines of a
// source, the "*" comment lines of the synonym file), so that the .for text stays as it is:
//
//   *: kalvo-check: disable-next-line CHECK[,CHECK...] [REASON]
//   *: kalvo-check: disable CHECK[,CHECK...] [REASON]
//   *: kalvo-check: enable CHECK[,CHECK...]
//
// disable-next-line covers the next line that is no suppression line; disable covers the
// lines behind it up to its enable, or to the end of the file.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_names.h"

namespace kalvo {

// What is wrong with a suppression: the value of a bad-suppression finding.
enum class BadSuppression : int64_t {
  unknown_check,  // a name that is no check
  no_check,       // no name, or an empty one between commas
  unknown_word,   // neither disable-next-line nor disable nor enable
  not_disabled,   // enable of a check that no disable left on
  already_disabled,
};

enum class SuppressionWord : uint8_t { disable_next_line, disable, enable };

// One line read as a suppression; columns count from 1 in the whole line.
struct ParsedSuppression {
  // False: the line is a plain comment, not a suppression.
  bool is_suppression = false;
  SuppressionWord word = SuppressionWord::disable_next_line;
  struct Name {
    Check check;
    int64_t column;
  };
  std::vector<Name> names;
  // The text behind the names, without a leading "--".
  std::string_view reason;
  struct Bad {
    BadSuppression what;
    int64_t column;
    // The name or word that is wrong, as written.
    std::string_view text;
  };
  std::vector<Bad> bad;
};

// `line` read behind its `prefix_length` columns ("*:" or "*"): blanks, "kalvo-check:", and
// a suppression.
ParsedSuppression parse_suppression(std::string_view line, size_t prefix_length);

// Whether `line` may hold a suppression, a test cheap enough for every dropped line.
inline bool may_hold_suppression(std::string_view line) {
  return line.find("kalvo-check:") != std::string_view::npos;
}

// One check named by a suppression, and the lines it covers.
struct SuppressedCheck {
  Check check;
  // Its name's place, where unused-suppression points.
  int64_t line;
  int64_t column;
  int64_t first = std::numeric_limits<int64_t>::max();
  int64_t last = 0;
  // Into directives().
  int32_t directive = 0;
  bool used = false;
};

struct SuppressionDirective {
  int64_t line;
  // The whole line, for the reports that show it; and its reason.
  std::string text;
  std::string reason;
};

// The suppressions of one file, read line by line as the checks go.
class SuppressionList {
 public:
  SuppressionList() { reset(); }
  void reset();
  bool empty() const { return checks_.empty(); }

  // A suppression line (`parsed` from line `line` with text `text`); what is wrong with
  // it beyond the parse (an enable without its disable) is added to parsed.bad.
  void add(int64_t line, std::string_view text, ParsedSuppression& parsed);
  // Line `line` is no suppression line: the disable-next-line suppressions waiting for a
  // line cover it.
  void take_line(int64_t line) {
    if (waiting_ != kNoneWaiting) cover_waiting(line);
  }
  // The suppression that covers `check` on `line` (marked used), or -1.
  int32_t find(Check check, int64_t line);
  // The same without marking it.
  int32_t find(Check check, int64_t line) const;

  const std::vector<SuppressedCheck>& checks() const { return checks_; }
  const std::vector<SuppressionDirective>& directives() const { return directives_; }

 private:
  void cover_waiting(int64_t line);

  std::vector<SuppressionDirective> directives_;
  std::vector<SuppressedCheck> checks_;
  // checks_ from this index on may wait for their line.
  static constexpr size_t kNoneWaiting = std::numeric_limits<size_t>::max();
  size_t waiting_ = kNoneWaiting;
  // The open disable of each check, into checks_; -1 for none.
  std::array<int32_t, kCheckCount> open_{};
};

}  // namespace kalvo
