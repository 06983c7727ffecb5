#include "driver/apply_synonyms.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editing/find_target.h"
#include "editing/substitute_synonym.h"
#include "io/console.h"
#include "io/stop.h"

namespace kalvo {
namespace {

using EntrySet = SynonymIndex::EntrySet;
using PairGroups = SynonymIndex::PairGroups;

uint32_t pair_key(char first, char second) {
  return ((static_cast<unsigned char>(first) & 63u) << 6) |
         (static_cast<unsigned char>(second) & 63u);
}

// What the pairs of a line have shown: the entries whose pair occurs in the line, or may
// occur, and for each group where its pair stands furthest to the right. A substitution
// moves the pairs behind it by at most its growth, so `last` holds each such element less
// the growth of all substitutions so far (`grown`), and last[g] + grown stays at or behind
// every pair of group g. The place of a group is written when the group is first seen,
// and only the places of groups seen are read.
struct Seen {
  uint64_t low = 0;
  uint64_t high = 0;
  int32_t grown = 0;
  std::array<int32_t, kMaxSynonyms + 1> last;
};

// Adds what the pairs at elements i and i + 1 show, for i from `from` to `to` - 1
// (to < 255), and maybe of some more pairs of the line. With both words or, for a table of
// up to 64 entries, the low one alone. The first pass over a line takes its pairs from left
// to right, so a later element simply replaces an earlier one in `last`; the pairs around
// an insert may stand in front of pairs seen before.
template <bool kBothWords, bool kFirstPass>
void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  const char* const text = line.data();
  const uint8_t* const group = index.pairs.group.data();
  const uint64_t* const low = index.pairs.low.data();
  const uint64_t* const high = index.pairs.high.data();
  int32_t* const last = seen.last.data();
  uint64_t l = seen.low;
  uint64_t h = seen.high;
  auto take = [&](uint32_t key, int32_t element) {
    const uint32_t g = group[key];
    if constexpr (kFirstPass) {
      l |= low[g];
      if constexpr (kBothWords) h |= high[g];
      last[g] = element;
    } else if (g != 0) {
      // Most pairs around an insert belong to no entry. A group whose entries are not in
      // the sets yet has not been seen, so its place is not written yet either.
      const bool seen_before = ((l & low[g]) | (kBothWords ? h & high[g] : 0)) != 0;
      l |= low[g];
      if constexpr (kBothWords) h |= high[g];
      last[g] = seen_before ? std::max(last[g], element - seen.grown) : element - seen.grown;
    }
  };
#if defined(__SSE2__)
  // The keys of a block of pairs, then their look-ups one by one.
  alignas(16) uint16_t keys[16];
  // Sixteen pairs at a time: the first characters' low six bits shifted into the high half
  // of a 12-bit key, the second characters' into the low half, one 16-bit lane each. A
  // block that would read behind element 254 starts earlier instead; the pairs outside
  // [from, to) that a block also takes are pairs of the line or of the blanks behind it,
  // which only add entries that are searched in vain.
  const __m128i six_bits = _mm_set1_epi16(63);
  const __m128i zero = _mm_setzero_si128();
  auto keys_of = [&](__m128i firsts, __m128i seconds) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(firsts, six_bits), 6),
                        _mm_and_si128(seconds, six_bits));
  };
  if (!kFirstPass && to - from <= 8) {
    // The few pairs around an inserted synonym take half a block.
    const int32_t at = std::min(from, kLineWidth - 9);
    const __m128i firsts = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at));
    const __m128i seconds = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(keys),
                    keys_of(_mm_unpacklo_epi8(firsts, zero), _mm_unpacklo_epi8(seconds, zero)));
#pragma GCC unroll 8
    for (int32_t k = 0; k < 8; ++k) take(keys[k], at + k);
  } else {
    for (int32_t i = from; i < to; i += 16) {
      const int32_t at = std::min(i, kLineWidth - 17);
      const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
      _mm_store_si128(reinterpret_cast<__m128i*>(keys),
                      keys_of(_mm_unpacklo_epi8(firsts, zero), _mm_unpacklo_epi8(seconds, zero)));
      _mm_store_si128(reinterpret_cast<__m128i*>(keys + 8),
                      keys_of(_mm_unpackhi_epi8(firsts, zero), _mm_unpackhi_epi8(seconds, zero)));
#pragma GCC unroll 16
      for (int32_t k = 0; k < 16; ++k) take(keys[k], at + k);
    }
  }
#else
  for (int32_t i = from; i < to; ++i) take(pair_key(text[i], text[i + 1]), i);
#endif
  seen.low = l;
  seen.high = h;
}

template <bool kFirstPass>
void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  if (index.count > 64) {
    add_pairs<true, kFirstPass>(line, from, to, index, seen);
  } else {
    add_pairs<false, kFirstPass>(line, from, to, index, seen);
  }
}

// The entries that may occur in the line: a target of one character always, the others
// when the line shows their pair.
EntrySet candidates(const Seen& seen, const SynonymIndex& index) {
  return {index.single[0] | seen.low, index.single[1] | seen.high};
}

// Leaves in the set only the entries behind entry j.
void keep_behind(EntrySet& pending, int32_t j) {
  if (j < 63) {
    pending[0] &= ~uint64_t{0} << (j + 1);
  } else {
    pending[0] = 0;
    if (j < 127) pending[1] &= ~uint64_t{0} << (j - 63);
  }
}

// Entry j among the entries whose pair has `key`; the number of the group.
uint8_t add_to_group(PairGroups& groups, uint32_t key, int32_t j) {
  if (groups.group[key] == 0) {
    groups.keys[static_cast<size_t>(groups.keys_count++)] = static_cast<uint16_t>(key);
    groups.group[key] = static_cast<uint8_t>(groups.keys_count);
  }
  const uint8_t g = groups.group[key];
  (j < 64 ? groups.low[g] : groups.high[g]) |= uint64_t{1} << (j % 64);
  return g;
}

void clear(PairGroups& groups) {
  for (int32_t k = 0; k < groups.keys_count; ++k) groups.group[groups.keys[k]] = 0;
  groups.keys_count = 0;
  groups.low = {};
  groups.high = {};
}

// How common a character is in source lines, roughly: blanks and the marks of expressions
// most, then letters, then digits, anything else least.
int32_t commonness(char c) {
  if (c == ' ') return 4;
  if (c == '=' || c == '(' || c == ')' || c == ',' || c == '*' || c == '+' || c == '-' ||
      c == '/' || c == '.' || c == '\'') {
    return 3;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
  if (c >= '0' && c <= '9') return 1;
  return 0;
}

// The offset in the target of the pair that stands for it: the pair whose key the fewest
// targets hold, of those the one made of the least common characters, of those the last.
// `holders` counts for each key the targets that hold it.
int32_t choose_pair(const Synonym& entry, int32_t target_length,
                    const std::array<uint8_t, SynonymIndex::kPairKeys>& holders) {
  int32_t best = 0;
  int32_t best_holders = 0;
  int32_t best_commonness = 0;
  for (int32_t k = 0; k + 1 < target_length; ++k) {
    const char a = entry.target[static_cast<size_t>(k)];
    const char b = entry.target[static_cast<size_t>(k + 1)];
    const int32_t n = holders[pair_key(a, b)];
    const int32_t c = commonness(a) + commonness(b);
    if (k == 0 || n < best_holders || (n == best_holders && c <= best_commonness)) {
      best = k;
      best_holders = n;
      best_commonness = c;
    }
  }
  return best;
}

[[noreturn]] void stop_truncated(int64_t line_number) {
  write_console_formatted(
      {lit("0Line"), iw(line_number, 6), lit(" truncated when synonyms are being applied.")});
  stop_with_code(2000, "2000");
}

}  // namespace

void index_synonyms(const SynonymTable& table, SynonymIndex& index) {
  clear(index.pairs);
  index.single = {};
  index.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  // How many targets hold each key, each target counted once; the keys a target holds
  // are marked with its number, so that a repeated pair is not counted twice. Static, as
  // the counts are too large for the stack.
  static std::array<uint8_t, SynonymIndex::kPairKeys> holders;
  static std::array<uint8_t, SynonymIndex::kPairKeys> marked_by;
  holders = {};
  marked_by = {};
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = trimmed_length(entry.target);
    index.target_length[static_cast<size_t>(j)] = target_length;
    index.synonym_length[static_cast<size_t>(j)] = trimmed_length(entry.synonym);
    for (int32_t k = 0; k + 1 < target_length; ++k) {
      const uint32_t key =
          pair_key(entry.target[static_cast<size_t>(k)], entry.target[static_cast<size_t>(k + 1)]);
      if (marked_by[key] != j + 1) {
        marked_by[key] = static_cast<uint8_t>(j + 1);
        ++holders[key];
      }
    }
  }
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = index.target_length[static_cast<size_t>(j)];
    // A blank target is never found (the table holds none), so it needs no place.
    if (target_length == 1) {
      index.single[static_cast<size_t>(j / 64)] |= uint64_t{1} << (j % 64);
    } else if (target_length > 1) {
      const int32_t k = choose_pair(entry, target_length, holders);
      index.pair_offset[static_cast<size_t>(j)] = k;
      index.pair_group[static_cast<size_t>(j)] = add_to_group(
          index.pairs,
          pair_key(entry.target[static_cast<size_t>(k)], entry.target[static_cast<size_t>(k + 1)]),
          j);
    }
  }
}

int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, int64_t line_number) {
  const int32_t result = apply_synonyms(line, length, table, index, nullptr);
  if (result == kSynonymsOverflow) stop_truncated(line_number);
  return result;
}

int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, SubstitutionObserver* observer) {
  if (index.count == 0) return length;
  // What the pairs of the line show. A substitution adds the pairs of the text it inserts
  // and of its edges; an entry is only ever taken once, in table order, so one that a
  // later entry's synonym brings in is never searched again.
  Seen seen;
  add_pairs<true>(line, 0, length - 1, index, seen);
  EntrySet pending = candidates(seen, index);
  while (pending[0] != 0 || pending[1] != 0) {
    const int32_t j =
        pending[0] != 0 ? __builtin_ctzll(pending[0]) : 64 + __builtin_ctzll(pending[1]);
    keep_behind(pending, j);
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = index.target_length[static_cast<size_t>(j)];
    const int32_t synonym_length = index.synonym_length[static_cast<size_t>(j)];
    // The search goes on behind each inserted synonym, so an entry whose synonym holds its
    // own target still comes to an end.
    int32_t column = 1;
    bool changed = false;
    for (;;) {
      // No occurrence begins behind the last place of the entry's pair, less the pair's
      // offset in the target; a target of one character may begin anywhere.
      const int32_t last_column =
          target_length == 1 ? length
                             : seen.last[index.pair_group[static_cast<size_t>(j)]] + seen.grown -
                                   index.pair_offset[static_cast<size_t>(j)] + 1;
      column = find_target(line, length, entry.target, target_length, column, last_column);
      if (column == 0) break;
      const int32_t at = column;
      column = substitute_synonym(line, length, entry.target, target_length, entry.synonym,
                                  synonym_length, at);
      if (column < 0) {
        if (observer != nullptr) observer->would_overflow(j, at);
        return kSynonymsOverflow;
      }
      if (observer != nullptr) observer->substituted(j, at, target_length, synonym_length);
      // Nothing behind the new text's last column holds anything.
      length = trimmed_length(line, length - target_length + synonym_length);
      seen.grown += std::max(synonym_length - target_length, 0);
      add_pairs<false>(line, std::max(at - 2, 0), std::min(at - 1 + synonym_length, length - 1),
                       index, seen);
      changed = true;
      if (column == 0) break;
    }
    if (changed) {
      pending = candidates(seen, index);
      keep_behind(pending, j);
    }
  }
  return length;
}

void apply_synonyms(Line& line, const SynonymTable& table, int64_t line_number) {
  // Static, as the index of a whole table is too large for the stack; built afresh for
  // every call, since the table may have changed in between.
  static SynonymIndex index;
  index_synonyms(table, index);
  apply_synonyms(line, trimmed_length(line), table, index, line_number);
}

}  // namespace kalvo
