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

uint32_t pair_key(char first, char second) {
  return ((static_cast<unsigned char>(first) & 63u) << 6) |
         (static_cast<unsigned char>(second) & 63u);
}

// Adds the entries whose target begins with one of the pairs at elements i and i + 1 for
// i from `from` to `to` - 1 (to < 255), and maybe some more. With both words or, for a
// table of up to 64 entries, the first alone.
template <bool kBothWords>
void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index,
               EntrySet& pending) {
  const char* const text = line.data();
  const uint8_t* const group = index.group.data();
  const uint64_t* const low_sets = index.group_low.data();
  const uint64_t* const high_sets = index.group_high.data();
  uint64_t low = pending[0];
  uint64_t high = pending[1];
  auto take = [&](uint32_t key) {
    const uint8_t g = group[key];
    low |= low_sets[g];
    if constexpr (kBothWords) high |= high_sets[g];
  };
#if defined(__SSE2__)
  // Sixteen pairs at a time: the first characters' low six bits shifted into the high half
  // of a 12-bit key, the second characters' into the low half, one 16-bit lane each. A
  // block that would read behind element 254 starts at element 238 instead; the pairs
  // outside [from, to) that a block also takes only add entries that are searched in vain.
  constexpr int32_t kLastBlock = kLineWidth - 17;
  const __m128i six_bits = _mm_set1_epi16(63);
  const __m128i zero = _mm_setzero_si128();
  // The few pairs around an inserted synonym take half a block.
  if (to - from <= 8) {
    const int32_t at = std::min(from, kLineWidth - 9);
    const __m128i keys = _mm_or_si128(
        _mm_slli_epi16(
            _mm_and_si128(_mm_unpacklo_epi8(
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at)), zero),
                          six_bits),
            6),
        _mm_and_si128(_mm_unpacklo_epi8(
                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + at + 1)), zero),
                      six_bits));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 0)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 1)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 2)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 3)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 4)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 5)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 6)));
    take(static_cast<uint32_t>(_mm_extract_epi16(keys, 7)));
    pending = {low, high};
    return;
  }
  for (int32_t i = from; i < to; i += 16) {
    const int32_t at = std::min(i, kLastBlock);
    const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
    const __m128i low_keys =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(_mm_unpacklo_epi8(firsts, zero), six_bits), 6),
                     _mm_and_si128(_mm_unpacklo_epi8(seconds, zero), six_bits));
    const __m128i high_keys =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(_mm_unpackhi_epi8(firsts, zero), six_bits), 6),
                     _mm_and_si128(_mm_unpackhi_epi8(seconds, zero), six_bits));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 0)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 1)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 2)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 3)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 4)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 5)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 6)));
    take(static_cast<uint32_t>(_mm_extract_epi16(low_keys, 7)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 0)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 1)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 2)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 3)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 4)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 5)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 6)));
    take(static_cast<uint32_t>(_mm_extract_epi16(high_keys, 7)));
  }
#else
  for (int32_t i = from; i < to; ++i) take(pair_key(text[i], text[i + 1]));
#endif
  pending = {low, high};
}

void add_pairs(const Line& line, int32_t from, int32_t to, const SynonymIndex& index,
               EntrySet& pending) {
  if (index.count <= 64) {
    add_pairs<false>(line, from, to, index, pending);
  } else {
    add_pairs<true>(line, from, to, index, pending);
  }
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

[[noreturn]] void stop_truncated(int64_t line_number) {
  write_console_formatted(
      {lit("0Line"), iw(line_number, 6), lit(" truncated when synonyms are being applied.")});
  stop_with_code(2000, "2000");
}

}  // namespace

void index_synonyms(const SynonymTable& table, SynonymIndex& index) {
  for (int32_t k = 0; k < index.keys_count; ++k) index.group[index.keys_set[k]] = 0;
  index.keys_count = 0;
  index.group_low = {};
  index.group_high = {};
  index.single = {};
  index.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = trimmed_length(entry.target);
    index.target_length[static_cast<size_t>(j)] = target_length;
    index.synonym_length[static_cast<size_t>(j)] = trimmed_length(entry.synonym);
    const uint64_t bit = uint64_t{1} << (j % 64);
    // A blank target is never found (the table holds none), so it needs no place.
    if (target_length == 1) {
      index.single[static_cast<size_t>(j / 64)] |= bit;
    } else if (target_length > 1) {
      const uint32_t key = pair_key(entry.target[0], entry.target[1]);
      if (index.group[key] == 0) {
        index.keys_set[static_cast<size_t>(index.keys_count++)] = static_cast<uint16_t>(key);
        index.group[key] = static_cast<uint8_t>(index.keys_count);
      }
      const uint8_t g = index.group[key];
      (j < 64 ? index.group_low[g] : index.group_high[g]) |= bit;
    }
  }
}

int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, int64_t line_number) {
  if (index.count == 0) return length;
  // The entries that may occur in the line. A substitution adds those that may begin in
  // the text it inserts or at either of its edges; an entry is only ever taken once, in
  // table order, so one that a later entry's synonym brings in is never searched again.
  EntrySet pending = index.single;
  add_pairs(line, 0, length - 1, index, pending);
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
    for (;;) {
      column = find_target(line, length, entry.target, target_length, column);
      if (column == 0) break;
      const int32_t at = column;
      column = substitute_synonym(line, length, entry.target, target_length, entry.synonym,
                                  synonym_length, at);
      if (column < 0) stop_truncated(line_number);
      // Nothing behind the new text's last column holds anything.
      length = trimmed_length(line, length - target_length + synonym_length);
      add_pairs(line, std::max(at - 2, 0), std::min(at - 1 + synonym_length, length - 1), index,
                pending);
      keep_behind(pending, j);
      if (column == 0) break;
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
