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

// Tables of more entries than this also look at the last pair of each target: the more
// targets, the more of them begin with a pair of the line and yet do not occur.
constexpr int32_t kLastPairsFrom = 17;

uint32_t pair_key(char first, char second) {
  return ((static_cast<unsigned char>(first) & 63u) << 6) |
         (static_cast<unsigned char>(second) & 63u);
}

// What the pairs of a line have shown: the entries whose target's first pair, and those
// whose last pair, occur in the line, or may occur.
struct Seen {
  uint64_t first_low = 0;
  uint64_t first_high = 0;
  uint64_t last_low = 0;
  uint64_t last_high = 0;
};

// Adds what the pairs at elements i and i + 1 show, for i from `from` to `to` - 1
// (to < 255), and maybe of some more pairs of the line. With both words or, for a table of
// up to 64 entries, the first alone; with the last pairs or without.
template <bool kBothWords, bool kLastPairs>
void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  const char* const text = line.data();
  const uint8_t* const first_group = index.first_pairs.group.data();
  const uint64_t* const first_low = index.first_pairs.low.data();
  const uint64_t* const first_high = index.first_pairs.high.data();
  const uint8_t* const last_group = index.last_pairs.group.data();
  const uint64_t* const last_low = index.last_pairs.low.data();
  const uint64_t* const last_high = index.last_pairs.high.data();
  uint64_t fl = seen.first_low;
  uint64_t fh = seen.first_high;
  uint64_t ll = seen.last_low;
  uint64_t lh = seen.last_high;
  // The keys of a block of pairs, then their look-ups one by one.
  alignas(16) uint16_t keys[16];
  auto take = [&](uint32_t key) {
    const uint32_t g = first_group[key];
    fl |= first_low[g];
    if constexpr (kBothWords) fh |= first_high[g];
    if constexpr (kLastPairs) {
      const uint32_t h = last_group[key];
      ll |= last_low[h];
      if constexpr (kBothWords) lh |= last_high[h];
    }
  };
  // Unrolled only for the first pairs alone: with both, the loop keeps the more
  // accumulators in registers.
  auto take_keys = [&](int32_t count) {
    if constexpr (kLastPairs) {
      for (int32_t k = 0; k < count; ++k) take(keys[k]);
    } else {
#pragma GCC unroll 16
      for (int32_t k = 0; k < count; ++k) take(keys[k]);
    }
  };
#if defined(__SSE2__)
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
  if (to - from <= 8) {
    // The few pairs around an inserted synonym take half a block.
    const int32_t at = std::min(from, kLineWidth - 9);
    const __m128i firsts = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at));
    const __m128i seconds = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(keys),
                    keys_of(_mm_unpacklo_epi8(firsts, zero), _mm_unpacklo_epi8(seconds, zero)));
    take_keys(8);
  } else {
    for (int32_t i = from; i < to; i += 16) {
      const int32_t at = std::min(i, kLineWidth - 17);
      const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
      _mm_store_si128(reinterpret_cast<__m128i*>(keys),
                      keys_of(_mm_unpacklo_epi8(firsts, zero), _mm_unpacklo_epi8(seconds, zero)));
      _mm_store_si128(reinterpret_cast<__m128i*>(keys + 8),
                      keys_of(_mm_unpackhi_epi8(firsts, zero), _mm_unpackhi_epi8(seconds, zero)));
      take_keys(16);
    }
  }
#else
  for (int32_t i = from; i < to; ++i) {
    keys[0] = static_cast<uint16_t>(pair_key(text[i], text[i + 1]));
    take_keys(1);
  }
#endif
  seen = {fl, fh, ll, lh};
}

void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  const bool both_words = index.count > 64;
  if (index.use_last_pairs) {
    if (both_words) {
      add_pairs<true, true>(line, from, to, index, seen);
    } else {
      add_pairs<false, true>(line, from, to, index, seen);
    }
  } else if (both_words) {
    add_pairs<true, false>(line, from, to, index, seen);
  } else {
    add_pairs<false, false>(line, from, to, index, seen);
  }
}

// The entries that may occur in the line: a target of one character always, the others
// when the line shows their first pair and, where the index looks at it, their last pair.
EntrySet candidates(const Seen& seen, const SynonymIndex& index) {
  if (!index.use_last_pairs) {
    return {index.single[0] | seen.first_low, index.single[1] | seen.first_high};
  }
  return {index.single[0] | (seen.first_low & (seen.last_low | index.first_pair_only[0])),
          index.single[1] | (seen.first_high & (seen.last_high | index.first_pair_only[1]))};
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

// Entry j among the entries whose pair has `key`.
void add_to_group(PairGroups& groups, uint32_t key, int32_t j) {
  if (groups.group[key] == 0) {
    groups.keys[static_cast<size_t>(groups.keys_count++)] = static_cast<uint16_t>(key);
    groups.group[key] = static_cast<uint8_t>(groups.keys_count);
  }
  const uint8_t g = groups.group[key];
  (j < 64 ? groups.low[g] : groups.high[g]) |= uint64_t{1} << (j % 64);
}

void clear(PairGroups& groups) {
  for (int32_t k = 0; k < groups.keys_count; ++k) groups.group[groups.keys[k]] = 0;
  groups.keys_count = 0;
  groups.low = {};
  groups.high = {};
}

[[noreturn]] void stop_truncated(int64_t line_number) {
  write_console_formatted(
      {lit("0Line"), iw(line_number, 6), lit(" truncated when synonyms are being applied.")});
  stop_with_code(2000, "2000");
}

}  // namespace

void index_synonyms(const SynonymTable& table, SynonymIndex& index) {
  clear(index.first_pairs);
  clear(index.last_pairs);
  index.single = {};
  index.first_pair_only = {};
  index.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  index.use_last_pairs = index.count >= kLastPairsFrom;
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = trimmed_length(entry.target);
    index.target_length[static_cast<size_t>(j)] = target_length;
    index.synonym_length[static_cast<size_t>(j)] = trimmed_length(entry.synonym);
    const uint64_t bit = uint64_t{1} << (j % 64);
    const auto word = static_cast<size_t>(j / 64);
    // A blank target is never found (the table holds none), so it needs no place.
    if (target_length == 1) {
      index.single[word] |= bit;
    } else if (target_length > 1) {
      add_to_group(index.first_pairs, pair_key(entry.target[0], entry.target[1]), j);
      if (target_length == 2) {
        index.first_pair_only[word] |= bit;
      } else {
        add_to_group(index.last_pairs,
                     pair_key(entry.target[static_cast<size_t>(target_length - 2)],
                              entry.target[static_cast<size_t>(target_length - 1)]),
                     j);
      }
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
  add_pairs(line, 0, length - 1, index, seen);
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
      column = find_target(line, length, entry.target, target_length, column);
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
      add_pairs(line, std::max(at - 2, 0), std::min(at - 1 + synonym_length, length - 1), index,
                seen);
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
