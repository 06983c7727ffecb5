#pragma once

#include <array>
#include <cstdint>

#include "line.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// Applies every entry of the table to the line, in table order. Stops the run with code
// 2000 when a substitution would pass column 255.
void apply_synonyms(Line& line, const SynonymTable& table, int64_t line_number);

// What the search needs of a table that no longer changes, worked out once: the lengths of
// the texts, and for each entry one pair of adjacent characters of its target, the one that
// the fewest other targets share. A line that lacks an entry's pair cannot hold its target,
// so most entries are passed over without a search; and where the pair last stands bounds
// where the target can begin.
struct SynonymIndex {
  // Bit j of word j / 64 stands for entry j (counted from 0).
  using EntrySet = std::array<uint64_t, 2>;
  // A pair of characters is known by the low six bits of each; pairs that share a key
  // only cost a search that finds nothing.
  static constexpr int32_t kPairKeys = 64 * 64;

  // The entries whose pair has a given key: for each key the number of its group, 0 when
  // no entry's pair has it; for each group, the entries in it: 0 to 63 in the low word, 64
  // to 99 in the high one. Small arrays, so that the look-ups for every pair of the line
  // stay in the nearest cache.
  struct PairGroups {
    std::array<uint8_t, kPairKeys> group{};
    std::array<uint64_t, kMaxSynonyms + 1> low{};
    std::array<uint64_t, kMaxSynonyms + 1> high{};
    // The keys that have a group, so that indexing another table clears only those.
    std::array<uint16_t, kMaxSynonyms> keys{};
    int32_t keys_count = 0;
  };

  int32_t count = 0;
  std::array<int32_t, kMaxSynonyms> target_length{};
  std::array<int32_t, kMaxSynonyms> synonym_length{};
  // Entries whose target is a single character: searched in every line.
  EntrySet single{};
  // For each other entry, the group of its pair and where in the target the pair begins
  // (0 for the first two characters).
  std::array<uint8_t, kMaxSynonyms> pair_group{};
  std::array<int32_t, kMaxSynonyms> pair_offset{};
  PairGroups pairs;
};

void index_synonyms(const SynonymTable& table, SynonymIndex& index);

// apply_synonyms for a line whose trimmed_length is `length`, with the index of the table.
// Returns the trimmed_length of the line afterwards.
int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, int64_t line_number);

// Told of every substitution that apply_synonyms makes, in the order it makes them, so
// that a caller can follow where each column of the edited line came from.
class SubstitutionObserver {
 public:
  // Entry `entry` (counted from 0) put its synonym in place of its target at `column`.
  virtual void substituted(int32_t entry, int32_t column, int32_t target_length,
                           int32_t synonym_length) = 0;
  // Entry `entry` found its target at `column`, but the synonym would push the line past
  // column 255; the line was left as the substitutions before made it.
  virtual void would_overflow(int32_t entry, int32_t column) = 0;

 protected:
  ~SubstitutionObserver() = default;
};

inline constexpr int32_t kSynonymsOverflow = -1;

// What apply_synonyms does, without stopping: the trimmed_length of the line afterwards,
// or kSynonymsOverflow when a substitution would pass column 255. `observer` may be null.
int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, SubstitutionObserver* observer);

}  // namespace kalvo
