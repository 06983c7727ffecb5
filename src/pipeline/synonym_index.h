#pragma once

#include <array>
#include <cstdint>

#include "synonyms/synonym_table.h"

namespace kalvo {

// What the search needs of a table that no longer changes, worked out once: the lengths of
// the texts, and for each entry one piece of its target, three adjacent characters (two
// for a target of two), the piece that the fewest other targets share. The first pass over
// a line looks for the pieces, and where one stands it checks the whole target of each
// entry that the piece names, so that it knows every occurrence of every target in the
// line before the first substitution.
struct SynonymIndex {
  // Bit j of word j / 64 stands for entry j (counted from 0).
  using EntrySet = std::array<uint64_t, 2>;
  // A piece is known by a 12-bit key made from the low six bits of its characters; pieces
  // that share a key only cost a check of a target that is not there.
  static constexpr int32_t kKeys = 64 * 64;
  using KeyGroups = std::array<uint8_t, kKeys>;

  int32_t count = 0;
  std::array<int32_t, kMaxSynonyms> target_length{};
  std::array<int32_t, kMaxSynonyms> synonym_length{};
  // Entries whose target is a single character: searched in every line.
  EntrySet single{};
  // The entries whose piece has a given key: for each key of three characters (and of two)
  // the number of its group, 0 when no entry's piece has it; for each group, the entries
  // in it: 0 to 63 in the low word, 64 to 99 in the high one. Small arrays, so that the
  // look-ups for every column of the line stay in the nearest cache.
  KeyGroups triple_group{};
  KeyGroups pair_group{};
  std::array<uint64_t, kMaxSynonyms + 1> low{};
  std::array<uint64_t, kMaxSynonyms + 1> high{};
  // For a group of one entry, that entry plus 1; 0 for a group of several.
  std::array<uint8_t, kMaxSynonyms + 1> only_entry{};
  // The keys that have a group, so that indexing another table clears only those.
  std::array<uint16_t, kMaxSynonyms> triple_keys{};
  std::array<uint16_t, kMaxSynonyms> pair_keys{};
  int32_t triple_keys_count = 0;
  int32_t pair_keys_count = 0;
  int32_t groups_count = 0;
  // For each entry of two characters or more, the group of its piece and where in the
  // target the piece begins (0 for the first characters).
  std::array<uint8_t, kMaxSynonyms> group_of{};
  std::array<int32_t, kMaxSynonyms> piece_offset{};
  // The longest target, and the furthest that a piece begins in its target: how far
  // around an inserted synonym an occurrence that it makes or breaks can begin.
  int32_t longest_target = 0;
  int32_t furthest_piece = 0;
  // For each entry, whether a later entry's target (of two characters or more) can share
  // a column with its target (kBreaks) or with its synonym (kMakes), placed anywhere: only
  // then can a substitution break or make an occurrence of a later entry.
  static constexpr uint8_t kBreaks = 1;
  static constexpr uint8_t kMakes = 2;
  // And whether one stands whole inside its synonym: otherwise an occurrence that the
  // synonym makes stands across one of its ends, where two columns of the line stand next
  // to each other in that target.
  static constexpr uint8_t kHolds = 4;
  // An entry's reach is worked out the first time the entry substitutes (entry_reach),
  // kKnown set then: the pairs of a table of 100 entries cost more to weigh than a short
  // source costs to read, and a run applies only the entries whose targets it meets.
  // Mutable, as applying a table to lines changes no other part of its index; an index is
  // not shared between threads.
  static constexpr uint8_t kKnown = 8;
  mutable std::array<uint8_t, kMaxSynonyms> reach{};
  // The pair keys of every two adjacent characters of every target, as bits.
  std::array<uint64_t, 64> target_pairs{};
  // Where the processor has SSSE3 or AVX2 (checked once, when the table is indexed), the
  // first pass over a line finds the columns where a piece may begin with a bucket filter,
  // 16 or 32 columns at a time, and looks up the keys of those columns alone, instead of
  // the keys of every column: the pieces are put in 8 buckets, and for each of a piece's
  // three characters (any character for the third of a pair) two tables give for the low
  // and the high four bits of a character the buckets whose pieces hold such a character
  // there, so that two table look-ups (pshufb) a character and an and of the three give
  // the buckets that may match at each column. The pieces are put in buckets in
  // the order of their characters, so that a bucket's pieces share what they can and its
  // tables let few other characters through. Each table is held twice, for the two halves
  // of an AVX2 register.
  //
  // Filling those tables costs about as much as the first pass over half as many lines
  // as the table has entries saves with them (100 entries: some 16,000 instructions, 300 a
  // line), so a run begins with the look-ups of every column's keys (`filter` keys) and
  // fills them, and turns to `bucket_filter`, once it has looked at that many lines: a
  // short source never pays for them. Mutable, as for `reach`.
  enum class Filter : uint8_t { keys, ssse3, avx2 };
  mutable Filter filter = Filter::keys;
  Filter bucket_filter = Filter::keys;
  // The lines still to be looked at before the tables are filled; 0 once they are (or
  // where the processor has neither SSSE3 nor AVX2).
  mutable int32_t lines_before_buckets = 0;
  mutable bool buckets_filled = false;
  alignas(32) mutable std::array<std::array<uint8_t, 32>, 3> bucket_low{};
  alignas(32) mutable std::array<std::array<uint8_t, 32>, 3> bucket_high{};
};

void index_synonyms(const SynonymTable& table, SynonymIndex& index);

// Counts a line looked at with the keys while the bucket filter waits, and at the last
// one fills its tables and turns to it.
void fill_buckets_when_due(const SynonymTable& table, const SynonymIndex& index);

// The first pass `filter` from the next line on, its tables filled where it needs them:
// for tests and fuzzers, which try each the processor allows.
void use_filter(const SynonymTable& table, SynonymIndex& index, SynonymIndex::Filter filter);

// The reach of entry `entry` (kBreaks, kMakes, kHolds) in the table that `index` was made
// of, worked out at its first use.
uint8_t work_out_reach(const SynonymTable& table, const SynonymIndex& index, int32_t entry);
inline uint8_t entry_reach(const SynonymTable& table, const SynonymIndex& index, int32_t entry) {
  const uint8_t reach = index.reach[static_cast<size_t>(entry)];
  return (reach & SynonymIndex::kKnown) != 0 ? reach : work_out_reach(table, index, entry);
}

}  // namespace kalvo
