// Which synonym replaced which text of a .kvx line, told by apply_synonyms' observer as
// the line goes through kalvo's own substitutions: what hover, definition, references and
// inlay hints point at.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/line_origins.h"
#include "io/record_file.h"
#include "line.h"
#include "pipeline/apply_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

struct Substitution {
  // The entry (counted from 0) that replaced its target.
  int32_t entry = 0;
  // The input columns (from 1, both included) that the occurrence stems from: those of
  // its target, or, where the target was text that an earlier entry had inserted, those
  // of the earlier occurrence as well.
  int32_t first = 0;
  int32_t last = 0;
  // Whether every character of the target stood in the input line itself.
  bool direct = true;
  // The substitution that would have passed column 255: kalvo stops instead of making it.
  bool overflows = false;
  // For a direct occurrence: what it has become once every entry has been applied.
  std::string becomes;
};

// What apply_synonyms did to one line.
struct LineSubstitutions {
  // In the order made; the last is the one that would overflow, when one does.
  std::vector<Substitution> made;
  // The substitution that would have passed column 255, at an input column; kalvo stops.
  bool overflowed = false;
  EntryPlace overflow{};
};

// Made once for a table: its index and the follower of the columns.
class SubstitutionFinder {
 public:
  explicit SubstitutionFinder(const SynonymTable& table);
  ~SubstitutionFinder();
  SubstitutionFinder(const SubstitutionFinder&) = delete;
  SubstitutionFinder& operator=(const SubstitutionFinder&) = delete;

  // The substitutions in `line`, a line that kalvo edits (neither dropped nor a comment),
  // whose trimmed_length is `length`.
  void find(const Line& line, int32_t length, LineSubstitutions& out);

  const SynonymTable& table() const { return table_; }

 private:
  class Recorder;
  const SynonymTable& table_;
  std::unique_ptr<SynonymIndex> index_;
  TableFacts facts_;
  std::unique_ptr<LineOrigins> origins_;
  std::unique_ptr<Recorder> recorder_;
  Line line_{};
};

// What kalvo does with a record of a .kvx file.
enum class RecordKind : uint8_t { dropped, comment, edited };

// The substitutions of a whole .kvx file, record by record (records counted from 1).
struct DocumentSubstitutions {
  std::vector<RecordKind> kinds;
  // substitutions[first[r - 1], first[r]) are those of record r, in the order made.
  std::vector<Substitution> substitutions;
  std::vector<uint32_t> first{0};
  // The first record where a substitution would pass column 255 (0 for none), and where.
  int64_t overflow_record = 0;
  EntryPlace overflow{};

  int64_t records() const { return static_cast<int64_t>(kinds.size()); }
  RecordKind kind(int64_t record) const { return kinds[static_cast<size_t>(record - 1)]; }
  // The substitutions of `record` (from 1 to records()).
  const Substitution* begin(int64_t record) const {
    return substitutions.data() + first[static_cast<size_t>(record - 1)];
  }
  const Substitution* end(int64_t record) const {
    return substitutions.data() + first[static_cast<size_t>(record)];
  }
};

// Reads the open `input` to its end, as kalvo reads it. Returns 0, or the status of the
// read that failed (`out` then holds the records before it).
IoStatus find_document_substitutions(RecordFile& input, SubstitutionFinder& finder,
                                     DocumentSubstitutions& out);

// The direct substitution of `record` whose occurrence holds input column `column`; else
// the first one whose target was partly text that an earlier entry inserted; else null.
const Substitution* substitution_at(const DocumentSubstitutions& document, int64_t record,
                                    int32_t column);

}  // namespace kalvo::lsp
