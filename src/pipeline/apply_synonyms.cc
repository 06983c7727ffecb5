#include "pipeline/apply_synonyms.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "editing/find_target.h"
#include "editing/substitute_synonym.h"
#include "editing/text_scan.h"
#include "pipeline/piece_keys.h"

namespace kalvo {
namespace {

using EntrySet = SynonymIndex::EntrySet;
using KeyGroups = SynonymIndex::KeyGroups;
constexpr uint8_t kBreaks = SynonymIndex::kBreaks;
constexpr uint8_t kMakes = SynonymIndex::kMakes;
constexpr uint8_t kHolds = SynonymIndex::kHolds;

// Every occurrence of every target of two characters or more in the line, as lists of the
// elements where they begin, one list an entry in the order of the line. The first pass
// fills them; each substitution moves the occurrences behind it by its growth, takes out
// those of the later entries that it broke, and adds those that its text makes. Kept on
// the stack and not cleared: only the items up to `count`, the heads and tails of the
// entries in `listed` and the gaps of the block that `count` lies in are ever read.
struct Occurrences {
  static constexpr int32_t kCapacity = 256;
  // Where a removed item begins: in front of every window and never moved.
  static constexpr int16_t kGone = -0x4000;
  int32_t count = 0;
  // An occurrence found when every item was taken: the lists are no longer whole.
  bool full = false;
  EntrySet listed{};
  alignas(16) std::array<int16_t, kCapacity> at;
  std::array<int16_t, kCapacity> next;
  std::array<uint8_t, kCapacity> entry;
  std::array<int16_t, kMaxSynonyms> head;
  std::array<int16_t, kMaxSynonyms> tail;
};

// The first entry behind entry j (-1 for the first of all) in either set, or -1.
int32_t next_of(const EntrySet& a, const EntrySet& b, int32_t j) {
  const int32_t n = j + 1;
  if (n < 64) {
    const uint64_t low = (a[0] | b[0]) & (~uint64_t{0} << n);
    if (low != 0) return __builtin_ctzll(low);
  } else if (n >= 128) {
    return -1;
  }
  const uint64_t high = (a[1] | b[1]) & (n <= 64 ? ~uint64_t{0} : ~uint64_t{0} << (n - 64));
  return high != 0 ? 64 + __builtin_ctzll(high) : -1;
}

bool contains(const EntrySet& set, int32_t j) { return (set[j / 64 % 2] >> (j % 64) & 1) != 0; }

void add(EntrySet& set, int32_t j) { set[j / 64 % 2] |= uint64_t{1} << (j % 64); }

// A new item for entry `e` at element `at`, not yet in a list; -1 when none is left.
inline int32_t new_item(Occurrences& found, int32_t at, int32_t e) {
  if (found.count == Occurrences::kCapacity) {
    found.full = true;
    return -1;
  }
  const int32_t x = found.count++;
  // A block of items is read whole when they are moved: its unused items begin nowhere.
  if (x % 16 == 0) {
#if defined(__SSE2__)
    const __m128i gone = _mm_set1_epi16(Occurrences::kGone);
    _mm_store_si128(reinterpret_cast<__m128i*>(found.at.data() + x), gone);
    _mm_store_si128(reinterpret_cast<__m128i*>(found.at.data() + x + 8), gone);
#else
    std::fill_n(found.at.begin() + x, 16, Occurrences::kGone);
#endif
  }
  found.at[static_cast<size_t>(x)] = static_cast<int16_t>(at);
  found.entry[static_cast<size_t>(x)] = static_cast<uint8_t>(e);
  found.next[static_cast<size_t>(x)] = -1;
  if (!contains(found.listed, e)) {
    add(found.listed, e);
    found.head[static_cast<size_t>(e)] = -1;
    found.tail[static_cast<size_t>(e)] = -1;
  }
  return x;
}

// Entry e occurs at element `at`, behind every occurrence of it found so far.
inline void append(Occurrences& found, int32_t at, int32_t e) {
  const int32_t x = new_item(found, at, e);
  if (x < 0) return;
  const auto k = static_cast<size_t>(e);
  if (found.tail[k] < 0) {
    found.head[k] = static_cast<int16_t>(x);
  } else {
    found.next[static_cast<size_t>(found.tail[k])] = static_cast<int16_t>(x);
  }
  found.tail[k] = static_cast<int16_t>(x);
}

// Entry e occurs at element `at`, in its place in the entry's list; nothing when the list
// holds it already.
void insert(Occurrences& found, int32_t at, int32_t e) {
  const auto k = static_cast<size_t>(e);
  int32_t before = -1;
  if (contains(found.listed, e)) {
    for (int32_t x = found.head[k]; x >= 0 && found.at[static_cast<size_t>(x)] <= at;
         x = found.next[static_cast<size_t>(x)]) {
      if (found.at[static_cast<size_t>(x)] == at) return;
      before = x;
    }
  }
  const int32_t x = new_item(found, at, e);
  if (x < 0) return;
  if (before < 0) {
    found.next[static_cast<size_t>(x)] = found.head[k];
    found.head[k] = static_cast<int16_t>(x);
  } else {
    found.next[static_cast<size_t>(x)] = found.next[static_cast<size_t>(before)];
    found.next[static_cast<size_t>(before)] = static_cast<int16_t>(x);
  }
  if (found.next[static_cast<size_t>(x)] < 0) found.tail[k] = static_cast<int16_t>(x);
}

// Takes item x out of the list of its entry.
void remove(Occurrences& found, int32_t x) {
  const auto k = static_cast<size_t>(found.entry[static_cast<size_t>(x)]);
  int32_t before = -1;
  int32_t y = found.head[k];
  while (y != x) {
    before = y;
    y = found.next[static_cast<size_t>(y)];
  }
  const int16_t after = found.next[static_cast<size_t>(x)];
  if (before < 0) {
    found.head[k] = after;
  } else {
    found.next[static_cast<size_t>(before)] = after;
  }
  if (after < 0) found.tail[k] = static_cast<int16_t>(before);
  found.at[static_cast<size_t>(x)] = Occurrences::kGone;
}

// Whether the whole target stands at element `at` (at + target_length <= 255).
inline bool whole_at(const char* text, const Line& target, int32_t target_length, int32_t at) {
#if defined(__SSE2__)
  return scan::whole_at(text, target, target_length, at);
#else
  return std::memcmp(text + at, target.data(), static_cast<size_t>(target_length)) == 0;
#endif
}

// What a pass over the pieces of the line does with the entries that a piece names: the
// first pass appends each occurrence it checks to the entry's list; the pass around an
// insert (`after` >= 0) keeps only the entries behind entry `after` and the occurrences
// that begin from `first` to `last` less the target's length, and puts them in place.
struct Collect {
  const Line& line;
  int32_t length;
  const SynonymTable& table;
  const SynonymIndex& index;
  Occurrences& found;
  int32_t after = -1;
  int32_t first = 0;
  int32_t last = 0;

  // Entry e's piece stands at element `piece`. kAround: the pass around an insert.
  template <bool kAround>
  void check(int32_t e, int32_t piece) const {
    const auto k = static_cast<size_t>(e);
    const int32_t at = piece - index.piece_offset[k];
    const int32_t target_length = index.target_length[k];
    if (at < 0 || at + target_length > length) return;
    if (kAround && (e <= after || at + target_length <= first || at > last)) return;
    if (!whole_at(line.data(), table.entries[k].target, target_length, at)) return;
    if constexpr (kAround) {
      insert(found, at, e);
    } else {
      append(found, at, e);
    }
  }

  // The entries of group g (not 0), whose piece may stand at element `piece`.
  template <bool kBothWords, bool kAround>
  void check_group(uint32_t g, int32_t piece) const {
    // Most groups hold one entry.
    if (const int32_t only = index.only_entry[g]; only != 0) {
      check<kAround>(only - 1, piece);
      return;
    }
    for (uint64_t m = index.low[g]; m != 0; m &= m - 1) check<kAround>(__builtin_ctzll(m), piece);
    if constexpr (kBothWords) {
      for (uint64_t m = index.high[g]; m != 0; m &= m - 1) {
        check<kAround>(64 + __builtin_ctzll(m), piece);
      }
    }
  }
};

// Looks up the pieces that begin at elements `from` to `to` - 1 (to < 255) and checks the
// entries they name. With both words or, for a table of up to 64 entries, the low one
// alone; with the pairs, or only the triples when no target has two characters.
template <bool kBothWords, bool kPairs, bool kAround>
void collect_pieces(const Collect& collect, int32_t from, int32_t to) {
  const char* const text = collect.line.data();
  const SynonymIndex& index = collect.index;
  const uint8_t* const triple_group = index.triple_group.data();
  const uint8_t* const pair_group = index.pair_group.data();
  // A block that would read behind element 254 starts earlier; its pieces in front of
  // `lowest` were looked up already.
  auto take = [&](uint32_t triple, uint32_t pair, int32_t element, int32_t lowest) {
    if (const uint32_t g = triple_group[triple]; g != 0 && element >= lowest) {
      collect.check_group<kBothWords, kAround>(g, element);
    }
    if constexpr (kPairs) {
      if (const uint32_t g = pair_group[pair]; g != 0 && element >= lowest) {
        collect.check_group<kBothWords, kAround>(g, element);
      }
    }
  };
#if defined(__SSE2__)
  alignas(16) uint16_t triples[16];
  alignas(16) uint16_t pairs[kPairs ? 16 : 1];
  // Sixteen columns at a time, one 16-bit lane each, the keys made as pair_key and
  // triple_key make them; the pair that begins at element 253 is taken on its own.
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
  auto pair_of = [&](int32_t k) -> uint32_t {
    if constexpr (kPairs) {
      return pairs[k];
    } else {
      return 0;
    }
  };
  for (int32_t i = from; i < to;) {
    if (to - i <= 8) {
      // The few pieces left, or those around an inserted synonym, take half a block.
      const int32_t at = std::min(i, kLineWidth - 10);
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 1));
      const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 2));
      keys_of(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero),
              0);
#pragma GCC unroll 8
      for (int32_t k = 0; k < 8; ++k) take(triples[k], pair_of(k), at + k, i);
      break;
    }
    const int32_t at = std::min(i, kLineWidth - 18);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 2));
    keys_of(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), 0);
    keys_of(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), 8);
#pragma GCC unroll 16
    for (int32_t k = 0; k < 16; ++k) take(triples[k], pair_of(k), at + k, i);
    i = at + 16;
  }
  if constexpr (kPairs) {
    if (to > kLineWidth - 2) take(0, pair_key(text[253], text[254]), 253, 253);
  }
#else
  for (int32_t i = from; i < to; ++i) {
    take(i + 2 < kLineWidth ? triple_key(text[i], text[i + 1], text[i + 2]) : 0,
         kPairs ? pair_key(text[i], text[i + 1]) : 0, i, i);
  }
#endif
}

// The keys of the piece that may begin at element `column` (column + 2 < 255), looked up,
// and the entries they name checked there.
template <bool kBothWords, bool kPairs>
inline void take_column(const Collect& collect, int32_t column) {
  const char* const text = collect.line.data();
  const SynonymIndex& index = collect.index;
  const uint32_t triple = triple_key(text[column], text[column + 1], text[column + 2]);
  if (const uint32_t g = index.triple_group[triple]; g != 0) {
    collect.check_group<kBothWords, false>(g, column);
  }
  if constexpr (kPairs) {
    if (const uint32_t g = index.pair_group[pair_key(text[column], text[column + 1])]; g != 0) {
      collect.check_group<kBothWords, false>(g, column);
    }
  }
}

// The pair that begins at element 253, the last, where no triple begins.
template <bool kBothWords, bool kPairs>
inline void take_last_pair(const Collect& collect, int32_t to) {
  if constexpr (kPairs) {
    if (to > kLineWidth - 2) {
      const char* const text = collect.line.data();
      if (const uint32_t g = collect.index.pair_group[pair_key(text[253], text[254])]; g != 0) {
        collect.check_group<kBothWords, false>(g, 253);
      }
    }
  }
}

// The columns of a block from element `at` (bits of `candidates`) where the bucket filter
// lets a piece through, behind the columns in front of `from` that an earlier block looked
// at and in front of `to`.
template <bool kBothWords, bool kPairs>
inline void take_candidates(const Collect& collect, uint32_t candidates, int32_t at, int32_t from,
                            int32_t to, int32_t width) {
  candidates &= ~uint32_t{0} << (from - at);
  if (to - at < width) candidates &= (uint32_t{1} << (to - at)) - 1;
  for (; candidates != 0; candidates &= candidates - 1) {
    take_column<kBothWords, kPairs>(collect, at + __builtin_ctz(candidates));
  }
}

#if defined(KALVO_SCAN_AVX2)
// The first pass with the bucket filter over the pieces from 0 to `to` - 1, WIDTH (16 or 32)
// columns at a time. A block would read up to WIDTH + 1 columns behind its first, so the last
// one starts at element 255 - WIDTH - 2; the pair at element 253 is taken on its own. The
// code is the same with SSSE3 and AVX2 but for the register's width, and the compiler
// emits instructions of a processor feature only inside a function that asks for it (an
// inlined helper cannot carry them in), so the one body is stamped out for each: P is the
// prefix of the intrinsics (_mm_, _mm256_), S the suffix of their whole-register forms.
#define KALVO_BUCKET_FILTER(NAME, TARGET, VECTOR, P, S, WIDTH)                                    \
  template <bool kBothWords, bool kPairs>                                                         \
  __attribute__((target(TARGET))) void NAME(const Collect& collect, int32_t to) {                 \
    const char* const text = collect.line.data();                                                 \
    const SynonymIndex& index = collect.index;                                                    \
    const VECTOR nibble = P##set1_epi8(0x0F);                                                     \
    const VECTOR none = P##setzero_##S();                                                         \
    /* Six named registers: kept in arrays, they were copied to the stack and read back */        \
    /* for every line. */                                                                         \
    const VECTOR low0 = P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_low[0].data())); \
    const VECTOR low1 = P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_low[1].data())); \
    const VECTOR low2 = P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_low[2].data())); \
    const VECTOR high0 =                                                                          \
        P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_high[0].data()));                \
    const VECTOR high1 =                                                                          \
        P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_high[1].data()));                \
    const VECTOR high2 =                                                                          \
        P##load_##S(reinterpret_cast<const VECTOR*>(index.bucket_high[2].data()));                \
    for (int32_t i = 0; i < to; i += WIDTH) {                                                     \
      const int32_t at = std::min(i, kLineWidth - (WIDTH + 2));                                   \
      const VECTOR t0 = P##loadu_##S(reinterpret_cast<const VECTOR*>(text + at));                 \
      const VECTOR t1 = P##loadu_##S(reinterpret_cast<const VECTOR*>(text + at + 1));             \
      const VECTOR t2 = P##loadu_##S(reinterpret_cast<const VECTOR*>(text + at + 2));             \
      const VECTOR buckets = P##and_##S(                                                          \
          P##and_##S(                                                                             \
              P##and_##S(P##shuffle_epi8(low0, P##and_##S(t0, nibble)),                           \
                         P##shuffle_epi8(high0, P##and_##S(P##srli_epi16(t0, 4), nibble))),       \
              P##and_##S(P##shuffle_epi8(low1, P##and_##S(t1, nibble)),                           \
                         P##shuffle_epi8(high1, P##and_##S(P##srli_epi16(t1, 4), nibble)))),      \
          P##and_##S(P##shuffle_epi8(low2, P##and_##S(t2, nibble)),                               \
                     P##shuffle_epi8(high2, P##and_##S(P##srli_epi16(t2, 4), nibble))));          \
      const auto candidates =                                                                     \
          ~static_cast<uint32_t>(P##movemask_epi8(P##cmpeq_epi8(buckets, none))) &                \
          static_cast<uint32_t>((uint64_t{1} << WIDTH) - 1);                                      \
      take_candidates<kBothWords, kPairs>(collect, candidates, at, i, to, WIDTH);                 \
    }                                                                                             \
    take_last_pair<kBothWords, kPairs>(collect, to);                                              \
  }

KALVO_BUCKET_FILTER(filter_pieces_avx2, "avx2", __m256i, _mm256_, si256, 32)
KALVO_BUCKET_FILTER(filter_pieces_ssse3, "ssse3", __m128i, _mm_, si128, 16)
#undef KALVO_BUCKET_FILTER

template <bool kBothWords, bool kPairs>
void filter_pieces(const Collect& collect, int32_t to) {
  if (collect.index.filter == SynonymIndex::Filter::avx2) {
    filter_pieces_avx2<kBothWords, kPairs>(collect, to);
  } else {
    filter_pieces_ssse3<kBothWords, kPairs>(collect, to);
  }
}

// The first pass over the pieces from 0 to `to` - 1 with the bucket filter.
void filter_pieces(const Collect& collect, int32_t to) {
  const bool pairs = collect.index.pair_keys_count > 0;
  if (collect.index.count > 64) {
    if (pairs) {
      filter_pieces<true, true>(collect, to);
    } else {
      filter_pieces<true, false>(collect, to);
    }
  } else if (pairs) {
    filter_pieces<false, true>(collect, to);
  } else {
    filter_pieces<false, false>(collect, to);
  }
}
#endif

template <bool kBothWords, bool kAround>
void collect_pieces(const Collect& collect, int32_t from, int32_t to) {
  if (collect.index.pair_keys_count > 0) {
    collect_pieces<kBothWords, true, kAround>(collect, from, to);
  } else {
    collect_pieces<kBothWords, false, kAround>(collect, from, to);
  }
}

template <bool kAround>
void collect_pieces(const Collect& collect, int32_t from, int32_t to) {
  if (collect.index.count > 64) {
    collect_pieces<true, kAround>(collect, from, to);
  } else {
    collect_pieces<false, kAround>(collect, from, to);
  }
}

void collect_pieces(const Collect& collect, int32_t from, int32_t to) {
  if (collect.after >= 0) {
    collect_pieces<true>(collect, from, to);
  } else {
    collect_pieces<false>(collect, from, to);
  }
}

// Moves the items that begin at element `behind` or later by `growth` and calls `near`
// for each item that begins from `low` to `high` (with `look` only), as it stood before.
template <bool kLook, typename Near>
void move_items(Occurrences& found, int32_t behind, int32_t growth, int32_t low, int32_t high,
                Near&& near) {
#if defined(__SSE2__)
  // Sixteen items at a time; the unused items of the last block begin nowhere.
  const __m128i low_bound = _mm_set1_epi16(static_cast<int16_t>(low - 1));
  const __m128i high_bound = _mm_set1_epi16(static_cast<int16_t>(high + 1));
  const __m128i moved_bound = _mm_set1_epi16(static_cast<int16_t>(behind - 1));
  const __m128i grown = _mm_set1_epi16(static_cast<int16_t>(growth));
  auto moved = [&](__m128i a) {
    return _mm_add_epi16(a, _mm_and_si128(_mm_cmpgt_epi16(a, moved_bound), grown));
  };
  auto near_of = [&](__m128i a) {
    return _mm_and_si128(_mm_cmpgt_epi16(a, low_bound), _mm_cmpgt_epi16(high_bound, a));
  };
  for (int32_t x = 0; x < found.count; x += 16) {
    auto* const places = reinterpret_cast<__m128i*>(found.at.data() + x);
    const __m128i a = _mm_load_si128(places);
    const __m128i b = _mm_load_si128(places + 1);
    if (growth != 0) {
      _mm_store_si128(places, moved(a));
      _mm_store_si128(places + 1, moved(b));
    }
    if constexpr (kLook) {
      for (auto bits =
               static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(near_of(a), near_of(b))));
           bits != 0; bits &= bits - 1) {
        near(x + __builtin_ctz(bits));
      }
    }
  }
#else
  for (int32_t x = 0; x < found.count; ++x) {
    const int32_t place = found.at[static_cast<size_t>(x)];
    if (kLook && place >= low && place <= high) {
      near(x);
    } else if (place >= behind) {
      found.at[static_cast<size_t>(x)] = static_cast<int16_t>(place + growth);
    }
  }
#endif
}

// After entry `entry` put `synonym_length` columns in place of `target_length` at element
// `at` (the line now `length` long): the items behind the old text move by the growth, the
// later entries' occurrences that held a column of it go, and those that hold a column of
// the new text (or, for an empty one, stand across its place) come in. What the entry's
// texts cannot do to a later entry's target is not looked for.
void substituted(Occurrences& found, const Collect& around, int32_t entry, int32_t at,
                 int32_t target_length, int32_t synonym_length) {
  const SynonymIndex& index = around.index;
  const int32_t behind = at + target_length;
  const int32_t growth = synonym_length - target_length;
  // How far in front of a column an occurrence that holds it can begin.
  const int32_t reach = index.longest_target - 1;
  const uint8_t effect = entry_reach(around.table, index, entry);
  if ((effect & kBreaks) != 0) {
    move_items<true>(found, behind, growth, at - reach, behind - 1, [&](int32_t x) {
      const auto k = static_cast<size_t>(x);
      const int32_t e = found.entry[k];
      if (e > entry && found.at[k] + index.target_length[static_cast<size_t>(e)] > at) {
        remove(found, x);
      }
    });
  } else if (growth != 0) {
    move_items<false>(found, behind, growth, 0, 0, [](int32_t) {});
  }
  if ((effect & kMakes) == 0) return;
  if ((effect & kHolds) == 0) {
    // The columns on either side of each end of the new text.
    const char* const text = around.line.data();
    auto in_targets = [&](int32_t element) {
      const uint32_t key = pair_key(text[element], text[element + 1]);
      return (index.target_pairs[key / 64] >> (key % 64) & 1) != 0;
    };
    const int32_t end = at + synonym_length;
    if (!(at > 0 && in_targets(at - 1)) && !(end < kLineWidth && end > 0 && in_targets(end - 1))) {
      return;
    }
  }
  // The pieces of those occurrences, up to the furthest a piece lies in its target.
  Collect collect = around;
  collect.after = entry;
  collect.first = at;
  collect.last = at + synonym_length - 1;
  collect_pieces(collect, std::max(at - reach, 0),
                 std::min(at + synonym_length + index.furthest_piece, collect.length - 1));
}

// Whether a failed partial match of the target, begun at an element from `from` on, may
// cover element `place`: whether a first part of the target, beginning less than the
// target's length in front of `place`, ends right in front of it.
bool may_be_hidden(const char* text, const Line& target, int32_t target_length, int32_t from,
                   int32_t place) {
  const int32_t lowest = std::max(from, place - target_length + 1);
#if defined(__SSE2__)
  if (place - lowest <= 16) return scan::first_part_in_front(text, target, lowest, place);
#endif
  for (int32_t c = lowest; c < place; ++c) {
    int32_t k = 0;
    while (c + k < place && text[c + k] == target[static_cast<size_t>(k)]) ++k;
    if (c + k == place) return true;
  }
  return false;
}

// The search of the target as it goes from element `from`, up to element `place` where an
// occurrence stands: true when it finds that occurrence, false when a failed partial match
// passes over it; `from` is left where the search would go on.
bool search_reaches(const char* text, const Line& target, int32_t target_length, int32_t& from,
                    int32_t place) {
  while (from <= place) {
    const int32_t at = scan::find_first(text, target[0], from, place);
    if (at == place) return true;
    const int32_t matched = scan::matched_at(text, target, target_length, at);
    // A whole occurrence in front of `place` would be on the list in front of it.
    from = at + matched + 1;
  }
  return false;
}

}  // namespace

int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, SubstitutionObserver* observer) {
  if (index.count == 0) return length;
  char* const text = line.data();
  Occurrences found;
  const Collect collect{line, length, table, index, found};
#if defined(KALVO_SCAN_AVX2)
  if (index.filter != SynonymIndex::Filter::keys) {
    filter_pieces(collect, length - 1);
  } else {
    collect_pieces(collect, 0, length - 1);
    fill_buckets_when_due(table, index);
  }
#else
  collect_pieces(collect, 0, length - 1);
#endif
  // Once an occurrence found no item, the entries behind the one at hand are searched the
  // plain way, from the start of the line.
  bool searching = found.full;
  // Entry j puts its synonym at element `at`; false when that would pass column 255.
  // Returns the element behind the synonym, or -1 when the search for the entry is over.
  auto substitute = [&](int32_t j, int32_t at, bool& fits) {
    const auto k = static_cast<size_t>(j);
    const Synonym& entry = table.entries[k];
    const int32_t target_length = index.target_length[k];
    const int32_t synonym_length = index.synonym_length[k];
    const int32_t behind = substitute_synonym(line, length, entry.target, target_length,
                                              entry.synonym, synonym_length, at + 1);
    if (behind < 0) {
      if (observer != nullptr) observer->would_overflow(j, at + 1);
      fits = false;
      return -1;
    }
    if (observer != nullptr) observer->substituted(j, at + 1, target_length, synonym_length);
    // The line's last column stays what it was, or becomes the synonym's last, which holds
    // something: only an empty synonym can leave blanks at the end.
    length = synonym_length > 0 ? length - target_length + synonym_length
                                : trimmed_length(line, length - target_length);
    if (!searching) {
      const Collect around{line, length, table, index, found};
      substituted(found, around, j, at, target_length, synonym_length);
      searching = found.full;
    }
    // The search goes on behind each inserted synonym, so an entry whose synonym holds its
    // own target still comes to an end.
    return behind == 0 ? -1 : behind - 1;
  };
  // The search of entry j the plain way, from element `from` on.
  auto search = [&](int32_t j, int32_t from, bool& fits) {
    const auto k = static_cast<size_t>(j);
    for (int32_t column = from + 1;;) {
      column = find_target(line, length, table.entries[k].target, index.target_length[k], column,
                           length);
      if (column == 0) return;
      const int32_t next = substitute(j, column - 1, fits);
      if (next < 0) return;
      column = next + 1;
    }
  };
  bool fits = true;
  // The entries that the lists name, and those of one character, which every line is
  // searched for; all of them once the lists are no longer whole.
  for (int32_t j = -1; fits;) {
    j = searching ? j + 1 : next_of(found.listed, index.single, j);
    if (j < 0 || j >= index.count) break;
    const auto k = static_cast<size_t>(j);
    if (searching || !contains(found.listed, j)) {
      search(j, 0, fits);
      continue;
    }
    const Line& target = table.entries[k].target;
    const int32_t target_length = index.target_length[k];
    // The occurrences on the list, in the order of the line; the search would find each
    // one unless a failed partial match that it began at an element from `from` on passes
    // over it. Only where a first part of the target stands right in front of one is the
    // search itself followed there.
    int32_t from = 0;
    for (int32_t x = found.head[k]; x >= 0;) {
      const int32_t at = found.at[static_cast<size_t>(x)];
      int32_t after = found.next[static_cast<size_t>(x)];
      if (at < from || (may_be_hidden(text, target, target_length, from, at) &&
                        !search_reaches(text, target, target_length, from, at))) {
        x = after;
        continue;
      }
      // The entry's occurrences that overlap this one are passed over with it.
      while (after >= 0 && found.at[static_cast<size_t>(after)] < at + target_length) {
        after = found.next[static_cast<size_t>(after)];
      }
      const int32_t next = substitute(j, at, fits);
      if (next < 0) break;
      // Once the lists are no longer whole, the items behind are not moved any more.
      if (searching) {
        search(j, next, fits);
        break;
      }
      from = next;
      x = after;
    }
  }
  return fits ? length : kSynonymsOverflow;
}

}  // namespace kalvo
