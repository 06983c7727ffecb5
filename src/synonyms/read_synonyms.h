// Reading the definition lines of a synonym file into the table, apart from anything
// shown about them: kalvo prints its messages from what the reader tells, the checker its
// findings.
#pragma once

#include <cstdint>

#include "io/record_file.h"
#include "line.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// Every line read may become an entry, so the table can never overflow.
inline constexpr int32_t kMaxDefinitionLines = kMaxSynonyms;

// A line that is neither a comment ("*" in column 1) nor blank: a definition, accepted or
// rejected.
inline bool is_definition_line(const Line& line) {
  return line[0] != '*' && trimmed_length(line) != 0;
}

// What one physical line of the synonym file turned out to be.
struct DefinitionLine {
  enum class Kind : uint8_t { comment, blank, accepted, rejected };
  int32_t number;  // counted from 1, every line included
  Kind kind;
  int32_t entry;  // accepted: the entry it became, counted from 0
  int32_t code;   // rejected: the parser's result
  const Line& text;
};

class DefinitionListener {
 public:
  virtual void definition_line(const DefinitionLine& line) = 0;

 protected:
  ~DefinitionListener() = default;
};

// Reads at most 100 lines of an open synonym file into `table` (emptied first) and tells
// `listener` (which may be null) of each in turn. Returns 0, or the status of the read
// that failed. The file stays open behind the last line read.
IoStatus read_synonyms(RecordFile& file, SynonymTable& table, DefinitionListener* listener);

}  // namespace kalvo
