#include "driver/apply_synonyms.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "editing/find_target.h"
#include "editing/substitute_synonym.h"
#include "io/console.h"
#include "io/stop.h"

namespace kalvo {
namespace {

using EntrySet = SynonymIndex::EntrySet;
using KeyGroups = SynonymIndex::KeyGroups;

// The key of two characters: the low six bits of each.
uint32_t pair_key(char first, char second) {
  return ((static_cast<unsigned char>(first) & 63u) << 6) |
         (static_cast<unsigned char>(second) & 63u);
}

// The key of three characters: the 12 bits of the first two and six of the third, mixed
// by two multiplications in 16 bits so that the keys of names spread over all 4096; the
// line's keys are made the same way eight at a time.
constexpr uint16_t kMixFirst = 0x9E37;
constexpr uint16_t kMixThird = 0x79B9;
uint32_t triple_key(char first, char second, char third) {
  const auto mixed = static_cast<uint16_t>(
      static_cast<uint16_t>(pair_key(first, second) * kMixFirst) ^
      static_cast<uint16_t>((static_cast<unsigned char>(third) & 63u) * kMixThird));
  return mixed >> 4;
}

// What the pieces of a line have shown: the entries whose piece occurs in the line, or may
// occur, and for each group where its piece stands furthest to the right. A substitution
// moves the pieces behind it by at most its growth, so `last` holds each such element less
// the growth of all substitutions so far (`grown`), and last[g] + grown stays at or behind
// every piece of group g. The place of a group is written when the group is first seen,
// and only the places of groups seen are read.
struct Seen {
  uint64_t low = 0;
  uint64_t high = 0;
  int32_t grown = 0;
  std::array<int32_t, kMaxSynonyms + 1> last;
};

// Adds what the pieces that begin at elements `from` to `to` - 1 show (to < 255), and
// maybe some more pieces of the line or of the blanks behind it, which only add entries
// that are searched in vain. With both words or, for a table of up to 64 entries, the low
// one alone; with the pairs, or only the triples when no target has two characters. The
// first pass over a line takes its pieces from left to right, so a later element simply
// replaces an earlier one in `last`; the pieces around an insert may stand in front of
// pieces seen before.
template <bool kBothWords, bool kFirstPass, bool kPairs>
void add_pieces(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  const char* const text = line.data();
  const uint8_t* const triple_group = index.triple_group.data();
  const uint8_t* const pair_group = index.pair_group.data();
  const uint64_t* const low = index.low.data();
  const uint64_t* const high = index.high.data();
  int32_t* const last = seen.last.data();
  uint64_t l = seen.low;
  uint64_t h = seen.high;
  auto take_group = [&](uint32_t g, int32_t element) {
    if constexpr (kFirstPass) {
      l |= low[g];
      if constexpr (kBothWords) h |= high[g];
      last[g] = element;
    } else if (g != 0) {
      // Most pieces around an insert belong to no entry. A group whose entries are not in
      // the sets yet has not been seen, so its place is not written yet either.
      const bool seen_before = ((l & low[g]) | (kBothWords ? h & high[g] : 0)) != 0;
      l |= low[g];
      if constexpr (kBothWords) h |= high[g];
      last[g] = seen_before ? std::max(last[g], element - seen.grown) : element - seen.grown;
    }
  };
  auto take = [&](uint32_t triple, uint32_t pair, int32_t element) {
    take_group(triple_group[triple], element);
    if constexpr (kPairs) take_group(pair_group[pair], element);
  };
#if defined(__SSE2__)
  // The keys of a block of columns, then their look-ups one by one.
  alignas(16) uint16_t triples[16];
  alignas(16) uint16_t pairs[16];
  // Sixteen columns at a time, one 16-bit lane each, the keys made as pair_key and
  // triple_key make them. A block that would read behind element 254 starts earlier
  // instead, and the pair that begins at element 253 is taken on its own.
  const __m128i six_bits = _mm_set1_epi16(63);
  const __m128i mix_first = _mm_set1_epi16(static_cast<int16_t>(kMixFirst));
  const __m128i mix_third = _mm_set1_epi16(static_cast<int16_t>(kMixThird));
  const __m128i zero = _mm_setzero_si128();
  auto keys_of = [&](__m128i firsts, __m128i seconds, __m128i thirds, int32_t lanes) {
    const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(firsts, six_bits), 6),
                                      _mm_and_si128(seconds, six_bits));
    const __m128i triple =
        _mm_srli_epi16(_mm_xor_si128(_mm_mullo_epi16(pair, mix_first),
                                     _mm_mullo_epi16(_mm_and_si128(thirds, six_bits), mix_third)),
                       4);
    _mm_store_si128(reinterpret_cast<__m128i*>(triples + lanes), triple);
    if constexpr (kPairs) _mm_store_si128(reinterpret_cast<__m128i*>(pairs + lanes), pair);
  };
  if (!kFirstPass && to - from <= 8) {
    // The few pieces around an inserted synonym take half a block.
    const int32_t at = std::min(from, kLineWidth - 10);
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 1));
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 2));
    keys_of(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), 0);
#pragma GCC unroll 8
    for (int32_t k = 0; k < 8; ++k) take(triples[k], pairs[k], at + k);
  } else {
    for (int32_t i = from; i < to; i += 16) {
      const int32_t at = std::min(i, kLineWidth - 18);
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 2));
      keys_of(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero),
              0);
      keys_of(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero),
              8);
#pragma GCC unroll 16
      for (int32_t k = 0; k < 16; ++k) take(triples[k], pairs[k], at + k);
    }
  }
  if constexpr (kPairs) {
    if (to > kLineWidth - 2) take_group(pair_group[pair_key(text[253], text[254])], 253);
  }
#else
  for (int32_t i = from; i < to; ++i) {
    if (i + 2 < kLineWidth)
      take_group(triple_group[triple_key(text[i], text[i + 1], text[i + 2])], i);
    if constexpr (kPairs) take_group(pair_group[pair_key(text[i], text[i + 1])], i);
  }
#endif
  seen.low = l;
  seen.high = h;
}

#if defined(__x86_64__) || defined(__i386__)
#define KALVO_SCAN_AVX2 1
// The first pass for a small table on a processor with AVX2: where the first two
// characters of each entry's piece stand in the pieces from 0 to `to` - 1 (and maybe some
// behind), 32 columns at a time. An entry found takes in its whole group, as a look-up of
// its key would; several entries may share a group, so the group keeps the furthest of
// their places. With SSE2 alone the same compares cost more than the look-ups.
__attribute__((target("avx2"))) void scan_pieces(const Line& line, int32_t to,
                                                 const SynonymIndex& index, Seen& seen) {
  const char* const text = line.data();
  const int32_t n = index.scan_count;
  uint64_t l = seen.low;
  for (int32_t i = 0; i < to; i += 32) {
    const int32_t at = std::min(i, kLineWidth - 33);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 1));
    for (int32_t e = 0; e < n; ++e) {
      const auto k = static_cast<size_t>(e);
      const __m256i first =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(index.scan_first[k].data()));
      const __m256i second =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(index.scan_second[k].data()));
      const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
      if (mask == 0) continue;
      const int32_t element = at + 31 - __builtin_clz(mask);
      const uint32_t g = index.group_of[index.scan_entry[k]];
      const bool seen_before = (l & index.low[g]) != 0;
      l |= index.low[g];
      seen.last[g] = seen_before ? std::max(seen.last[g], element) : element;
    }
  }
  seen.low = l;
}
#endif

template <bool kFirstPass>
void add_pieces(const Line& line, int32_t from, int32_t to, const SynonymIndex& index, Seen& seen) {
  const bool pairs = index.pair_keys_count > 0;
  if (index.count > 64) {
    if (pairs) {
      add_pieces<true, kFirstPass, true>(line, from, to, index, seen);
    } else {
      add_pieces<true, kFirstPass, false>(line, from, to, index, seen);
    }
  } else if (pairs) {
    add_pieces<false, kFirstPass, true>(line, from, to, index, seen);
  } else {
    add_pieces<false, kFirstPass, false>(line, from, to, index, seen);
  }
}

// The entries that may occur in the line: a target of one character always, the others
// when the line shows their piece.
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

// Entry j among the entries whose piece has `key` in `groups`; the number of the group.
uint8_t add_to_group(SynonymIndex& index, KeyGroups& groups,
                     std::array<uint16_t, kMaxSynonyms>& keys, int32_t& keys_count, uint32_t key,
                     int32_t j) {
  if (groups[key] == 0) {
    keys[static_cast<size_t>(keys_count++)] = static_cast<uint16_t>(key);
    groups[key] = static_cast<uint8_t>(++index.groups_count);
  }
  const uint8_t g = groups[key];
  (j < 64 ? index.low[g] : index.high[g]) |= uint64_t{1} << (j % 64);
  return g;
}

void clear(KeyGroups& groups, const std::array<uint16_t, kMaxSynonyms>& keys, int32_t& keys_count) {
  for (int32_t k = 0; k < keys_count; ++k) groups[keys[static_cast<size_t>(k)]] = 0;
  keys_count = 0;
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

// The offset in the target of the piece of three characters that stands for it: the piece
// whose key the fewest targets hold, of those the one made of the least common characters,
// of those the last. `holders` counts for each key the targets that hold it.
int32_t choose_piece(const Synonym& entry, int32_t target_length,
                     const std::array<uint8_t, SynonymIndex::kKeys>& holders) {
  int32_t best = 0;
  int32_t best_holders = 0;
  int32_t best_commonness = 0;
  for (int32_t k = 0; k + 2 < target_length; ++k) {
    const char a = entry.target[static_cast<size_t>(k)];
    const char b = entry.target[static_cast<size_t>(k + 1)];
    const char c = entry.target[static_cast<size_t>(k + 2)];
    const int32_t n = holders[triple_key(a, b, c)];
    const int32_t common = commonness(a) + commonness(b) + commonness(c);
    if (k == 0 || n < best_holders || (n == best_holders && common <= best_commonness)) {
      best = k;
      best_holders = n;
      best_commonness = common;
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
  clear(index.triple_group, index.triple_keys, index.triple_keys_count);
  clear(index.pair_group, index.pair_keys, index.pair_keys_count);
  index.groups_count = 0;
  index.low = {};
  index.high = {};
  index.single = {};
  index.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  // How many targets hold each key of three characters, each target counted once; the
  // keys a target holds are marked with its number, so that a repeated piece is not
  // counted twice. Static, as the counts are too large for the stack, and left all zero
  // again at the end: only the keys of the targets are touched, so indexing a table costs
  // no more than its targets' length.
  static std::array<uint8_t, SynonymIndex::kKeys> holders{};
  static std::array<uint8_t, SynonymIndex::kKeys> marked_by{};
  auto for_each_key = [&](auto&& use) {
    for (int32_t j = 0; j < index.count; ++j) {
      const Synonym& entry = table.entries[static_cast<size_t>(j)];
      const int32_t target_length = index.target_length[static_cast<size_t>(j)];
      for (int32_t k = 0; k + 2 < target_length; ++k) {
        use(j, triple_key(entry.target[static_cast<size_t>(k)],
                          entry.target[static_cast<size_t>(k + 1)],
                          entry.target[static_cast<size_t>(k + 2)]));
      }
    }
  };
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    index.target_length[static_cast<size_t>(j)] = trimmed_length(entry.target);
    index.synonym_length[static_cast<size_t>(j)] = trimmed_length(entry.synonym);
  }
  for_each_key([&](int32_t j, uint32_t key) {
    if (marked_by[key] != j + 1) {
      marked_by[key] = static_cast<uint8_t>(j + 1);
      ++holders[key];
    }
  });
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = index.target_length[static_cast<size_t>(j)];
    const auto at = static_cast<size_t>(j);
    // A blank target is never found (the table holds none), so it needs no place.
    if (target_length == 1) {
      index.single[at / 64] |= uint64_t{1} << (j % 64);
    } else if (target_length == 2) {
      index.piece_offset[at] = 0;
      index.group_of[at] =
          add_to_group(index, index.pair_group, index.pair_keys, index.pair_keys_count,
                       pair_key(entry.target[0], entry.target[1]), j);
    } else if (target_length > 2) {
      const int32_t k = choose_piece(entry, target_length, holders);
      const auto piece = static_cast<size_t>(k);
      index.piece_offset[at] = k;
      index.group_of[at] = add_to_group(
          index, index.triple_group, index.triple_keys, index.triple_keys_count,
          triple_key(entry.target[piece], entry.target[piece + 1], entry.target[piece + 2]), j);
    }
  }
  index.scan_count = 0;
#if defined(__x86_64__) || defined(__i386__)
  index.scan_avx2 = __builtin_cpu_supports("avx2");
#endif
  if (index.count <= SynonymIndex::kScanEntries) {
    for (int32_t j = 0; j < index.count; ++j) {
      const auto at = static_cast<size_t>(j);
      if (index.target_length[at] < 2) continue;
      const auto k = static_cast<size_t>(index.scan_count++);
      const Synonym& entry = table.entries[at];
      const auto piece = static_cast<size_t>(index.piece_offset[at]);
      index.scan_entry[k] = static_cast<uint8_t>(j);
      index.scan_first[k].fill(entry.target[piece]);
      index.scan_second[k].fill(entry.target[piece + 1]);
    }
  }
  for_each_key([&](int32_t, uint32_t key) {
    holders[key] = 0;
    marked_by[key] = 0;
  });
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
  // What the pieces of the line show. A substitution adds the pieces that hold a column of
  // the text it inserts; an entry is only ever taken once, in table order, so one that a
  // later entry's synonym brings in is never searched again.
  Seen seen;
#if defined(KALVO_SCAN_AVX2)
  if (index.scan_avx2 && index.scan_count > 0) {
    scan_pieces(line, length - 1, index, seen);
  } else {
    add_pieces<true>(line, 0, length - 1, index, seen);
  }
#else
  add_pieces<true>(line, 0, length - 1, index, seen);
#endif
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
      // No occurrence begins behind the last place of the entry's piece, less the piece's
      // offset in the target; a target of one character may begin anywhere.
      const int32_t last_column =
          target_length == 1 ? length
                             : seen.last[index.group_of[static_cast<size_t>(j)]] + seen.grown -
                                   index.piece_offset[static_cast<size_t>(j)] + 1;
      // The place of an occurrence just replaced stays on record, so after the last one
      // the search would start behind its bound; that costs no call.
      if (column > last_column) break;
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
      // The pieces that hold a column of the synonym: from two columns in front of it.
      add_pieces<false>(line, std::max(at - 3, 0), std::min(at - 1 + synonym_length, length - 1),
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
