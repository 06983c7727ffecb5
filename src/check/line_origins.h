// Where each column of a line came from while the synonyms are applied to it, followed
// through apply_synonyms' observer: a column of the input, or text that an entry inserted
// in place of the occurrence of its target at some input column. The same observer finds
// what only the moment of a substitution shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "line.h"
#include "pipeline/apply_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

struct ColumnOrigin {
  // The input column (from 1); for inserted text, that of the occurrence it replaced.
  int16_t column;
  // The entry that inserted it (counted from 0), or -1 for a column of the input.
  int16_t entry;
};

// A place in the input line that a finding names, with the entry it is about.
struct EntryPlace {
  int32_t entry;
  int32_t column;
};

// A substitution that changed the line: the entry, the input column of the occurrence it
// replaced (that of the text it rewrote, for text inserted before), and how many columns
// it added (negative where the synonym is shorter than its target).
struct LineEdit {
  int16_t entry;
  int16_t column;
  int16_t growth;
};

// What the line checks need of the table, worked out once.
struct TableFacts {
  int32_t count = 0;
  std::array<int32_t, kMaxSynonyms> target_length{};
  // The keys of the first and last pair of characters of each target of two characters
  // or more (0 for a single character, whose search never passes an occurrence).
  std::array<uint16_t, kMaxSynonyms> first_pair{};
  std::array<uint16_t, kMaxSynonyms> last_pair{};
  // Entries whose synonym is their target: a substitution of theirs changes nothing, so
  // no finding is about one.
  std::array<bool, kMaxSynonyms> identity{};
  // The same filter by pairs of characters, for the whole table at once: each pair that is
  // the first or last pair of a target of two characters or more that is no identity has
  // a slot (from 1; 0 for the others), and each slot the set of entries whose first pair
  // and the set of those whose last pair it is.
  static constexpr int32_t kEntryWords = (kMaxSynonyms + 63) / 64;
  using EntrySet = std::array<uint64_t, kEntryWords>;
  std::array<uint8_t, 4096> pair_slot{};
  std::array<EntrySet, 2 * kMaxSynonyms + 1> first_of_slot{};
  std::array<EntrySet, 2 * kMaxSynonyms + 1> last_of_slot{};
};

void learn_table(const SynonymTable& table, TableFacts& facts);

class LineOrigins final : public SubstitutionObserver {
 public:
  // `find_skipped` and `find_inside`: whether to look for skipped occurrences and for
  // replacements inside names.
  LineOrigins(const SynonymTable& table, const TableFacts& facts, bool find_skipped,
              bool find_inside);

  // Before apply_synonyms runs on `line`, whose trimmed_length is `length`.
  void start(const Line& line, int32_t length);
  // After it has returned without an overflow: the entries it did not reach yet are
  // looked at on the line as it ended.
  void finish(const Line& line);

  void substituted(int32_t entry, int32_t column, int32_t target_length,
                   int32_t synonym_length) override;
  void would_overflow(int32_t entry, int32_t column) override;

  // Whether any substitution changed the line.
  bool changed() const { return changed_; }
  // Column `column` (from 1) of the line as it is now.
  ColumnOrigin origin(int32_t column) const {
    return changed_ ? origins_[static_cast<size_t>(column - 1)]
                    : ColumnOrigin{static_cast<int16_t>(column), -1};
  }

  // The substitution that would have passed column 255, at an input column.
  bool overflowed = false;
  EntryPlace overflow{};
  std::vector<EntryPlace> skipped;
  std::vector<EntryPlace> inside;
  // The substitutions that changed the line, in the order they were made.
  std::vector<LineEdit> edits;
  // How many substitutions each entry made over all lines.
  std::array<int64_t, kMaxSynonyms> uses{};
  // The entries that found their target in the line (substituted it, or would have passed
  // column 255 with it).
  TableFacts::EntrySet found{};

 private:
  void look_for_skipped(int32_t before_entry, const Line& line, int32_t length);
  void add_pairs(const Line& line, int32_t from, int32_t to);

  const SynonymTable& table_;
  const TableFacts& facts_;
  bool find_skipped_;
  bool find_inside_;
  const Line* line_ = nullptr;
  int32_t length_ = 0;
  bool changed_ = false;
  // Entries below this one have been looked at for skipped occurrences.
  int32_t next_entry_ = 0;
  std::array<ColumnOrigin, kLineWidth> origins_{};
  // The line as the last substitution left it: what the entries before the one now at
  // work made of it.
  Line before_{};
  // The entries whose first pair, and those whose last pair, the line has held: a target
  // whose first or last pair it never held cannot occur in it.
  TableFacts::EntrySet first_seen_{};
  TableFacts::EntrySet last_seen_{};
};

}  // namespace kalvo
