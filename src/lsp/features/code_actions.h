// Quick fixes for the findings whose fix is unambiguous. Each fix is tried on the text
// before it is offered: the finding must go away, and kalvo's output must stay what it was
// (tab-continuation: but for the one blank that makes the line a statement of its own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

// An edit of a text in kalvo's records and byte columns.
struct RecordEdit {
  int64_t record = 0;
  int32_t column = 0;
  // How many bytes from there are removed (a whole line: its record and its LF).
  int64_t removed = 0;
  std::string inserted;
  friend bool operator==(const RecordEdit&, const RecordEdit&) = default;
};

struct Fix {
  std::string title;
  RecordEdit edit;
  // A fix of the cause, offered first; a suppression is not one.
  bool preferred = true;
};

// tab-continuation at input column `column` of record `record` of the .kvx text `text`:
// blanks behind the ';' in front of it, so that after kalvo drops one the statement no
// longer begins with a digit right behind the tab.
std::optional<Fix> tab_continuation_fix(std::string_view text, const SynonymTable& table,
                                        const CheckSettings& settings, int64_t record,
                                        int64_t column);

// A finding of `check` at input column `column` of record `record`: a "*:" line above the
// record that suppresses the check there (kalvo drops it), where that takes the check's
// findings on the record away and leaves every other finding, and kalvo's output, as they
// were. None for overflow, as kalvo stops there all the same.
std::optional<Fix> suppression_fix(std::string_view text, const SynonymTable& table,
                                   const CheckSettings& settings, int64_t record, int64_t column,
                                   Check check);

// A finding of `check` on line `line` of the synonym file `synonym_text`: a "*" comment
// line above it that suppresses the check there, where the table stays as it was (no
// definition line is pushed past the lines kalvo reads) and every other finding of the
// file stays.
std::optional<Fix> synonym_suppression_fix(std::string_view synonym_text, int64_t line,
                                           Check check);

// duplicate-target on line `line` of the synonym file `synonym_text`: the line removed,
// where its entry replaces nothing in `documents` (the .kvx texts that use the file) and
// the rest of the file is read as before.
std::optional<Fix> duplicate_target_fix(std::string_view synonym_text, int64_t line,
                                        const std::vector<std::string_view>& documents);

}  // namespace kalvo::lsp
