// Where the checks put their findings: a sink that writes them out as they come, or a
// report that keeps them all (for the language server, which shows one document's
// findings at once, and for tests), to give them in file order, then line, then column,
// whichever check found them first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_names.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// How a finding is suppressed. Suppressed findings reach only the SARIF log, marked so.
enum class Suppressed : uint8_t { no, in_source, by_baseline };

// bad-suppression quotes the name it is about, cut to this many bytes.
inline constexpr size_t kQuotedNameSize = 24;

// File 0 is the synonym file; the named files follow from 1 in the order given.
struct Finding {
  int32_t file = 0;
  Check check = Check::overflow;
  int64_t line = 0;
  int64_t column = 0;
  // The entry the finding is about (counted from 0), or -1.
  int32_t entry = -1;
  // What else the message says; its meaning depends on the check (see finding_message).
  int64_t value = 0;
  // The source line shown below the finding: sources[source_begin, source_end).
  size_t source_begin = 0;
  size_t source_end = 0;
  Suppressed suppressed = Suppressed::no;
  // in_source: the suppression, in the checks() of its file's SuppressionList.
  int32_t suppression = -1;
  // bad-suppression: the name or word that is wrong (the first kQuotedNameSize bytes).
  uint8_t quoted_size = 0;
  std::array<char, kQuotedNameSize> quoted{};
};

// bad-suppression: what is wrong (`what`, a BadSuppression) and the name it is about, the
// first kQuotedNameSize bytes of `text`. The value holds a hash of the name above its low
// byte, so that two findings with other names differ in value too, as messages kept by
// check and value need.
inline void set_bad_suppression(Finding& finding, int64_t what, std::string_view text) {
  finding.quoted_size = static_cast<uint8_t>(std::min(text.size(), kQuotedNameSize));
  text.copy(finding.quoted.data(), finding.quoted_size);
  uint64_t hash = 0xcbf29ce484222325u;
  for (size_t k = 0; k < finding.quoted_size; ++k) {
    hash = (hash ^ static_cast<unsigned char>(finding.quoted[k])) * 0x100000001b3u;
  }
  finding.value = what | static_cast<int64_t>((hash & 0xFFFFFFFFFFFFu) << 8);
}
inline int64_t bad_suppression_of_value(int64_t value) { return value & 0xFF; }

// What set a finding's `value` apart, where the message depends on it.
inline constexpr int64_t kOverflowBySynonym = 2000;
inline constexpr int64_t kOverflowBySplit = 2001;
// split-in-string and split-in-comment: the mark, and what it stands in.
enum class MarkPlace : int64_t { character_constant, hollerith_constant, comment, comment_line };
inline constexpr int64_t mark_value(char mark, MarkPlace place) {
  return static_cast<int64_t>(place) * 256 + static_cast<unsigned char>(mark);
}

// line-length and sequence-field: the line length, the mark of the split that moved the
// text (0 where none did; a synonym that did is the finding's entry) and, for
// sequence-field, whether text of the sequence field came in front of the line length
// (else statement text went behind it).
inline constexpr int64_t length_value(int32_t line_length, char split_mark, bool into_statement) {
  return int64_t{line_length} | int64_t{static_cast<unsigned char>(split_mark)} << 32 |
         int64_t{into_statement} << 40;
}
inline constexpr int32_t line_length_of_value(int64_t value) {
  return static_cast<int32_t>(value & 0xFFFFFFFF);
}
inline constexpr char split_mark_of_value(int64_t value) {
  return static_cast<char>(value >> 32 & 0xFF);
}
inline constexpr bool into_statement_of_value(int64_t value) { return (value >> 40 & 1) != 0; }

// rejected-definition: the parser's result, the line's first byte (the delimiter kalvo
// takes) and whether the line is the first of a file that begins with a UTF-8 byte order
// mark.
inline constexpr int64_t rejection_value(int32_t code, char delimiter, bool byte_order_mark) {
  return int64_t{code & 0xFF} | int64_t{static_cast<unsigned char>(delimiter)} << 8 |
         int64_t{byte_order_mark} << 16;
}
inline constexpr int32_t rejection_code_of_value(int64_t value) {
  return static_cast<int32_t>(value & 0xFF);
}
inline constexpr char delimiter_of_value(int64_t value) {
  return static_cast<char>(value >> 8 & 0xFF);
}
inline constexpr bool byte_order_mark_of_value(int64_t value) { return (value >> 16 & 1) != 0; }

// Whether a line begins with the UTF-8 byte order mark.
inline bool begins_with_byte_order_mark(std::string_view line) {
  return line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF";
}

// What the messages name: the synonym file's entries and where each was defined.
struct SynonymSource {
  std::string name;
  const SynonymTable* table = nullptr;
  // The physical line of each entry's definition, and the column where its synonym begins.
  std::vector<int64_t> line_of_entry;
  std::vector<int64_t> synonym_column_of_entry;
  // Whether another entry has the same target, so that a message names the entry's line
  // too; where it is left empty, messages look at the table.
  std::vector<bool> target_shared;
};

// Takes each finding with the text of the line it is about. The checks of one file give
// the findings of a line before those of the next line, but within a line in any order.
class FindingSink {
 public:
  virtual void add(Finding finding, std::string_view source_line) = 0;

 protected:
  ~FindingSink() = default;
};

struct Report final : FindingSink {
  std::vector<Finding> findings;
  // Source lines are only kept when they are shown (standard output is a terminal).
  bool keep_sources = false;
  std::string sources;

  void add(Finding finding, std::string_view source_line) override;
  // Into file order, then line, then column; findings at one place in the order of the
  // checks.
  void sort();
};

// The message of a finding, without its location, severity or name, appended to `out`.
void append_finding_message(std::string& out, const Finding& finding,
                            const SynonymSource& synonyms);
std::string finding_message(const Finding& finding, const SynonymSource& synonyms);

// Where a note stands: file, line and column.
struct NotePlace {
  int32_t file = 0;
  int64_t line = 0;
  int64_t column = 0;
};

// The note that goes with a finding, where its fix is plain or it has a second place (the
// earlier definition of a duplicate target): appends its text to `out` and sets `place`
// (the finding's own unless it has a second one). `source_line` is the finding's line.
// False, with nothing appended, where there is none.
bool append_finding_note(std::string& out, const Finding& f, const SynonymSource& synonyms,
                         std::string_view source_line, NotePlace& place);

// A text of the synonym file or a line as a message quotes it: bytes outside printable
// ASCII as \xHH, so that a report never carries control bytes.
void append_quoted(std::string& out, std::string_view text);

}  // namespace kalvo
