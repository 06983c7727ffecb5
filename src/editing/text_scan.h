// The scans over a line's text that the search of one target and the synonym engine's
// search of all targets at once share: where a character or a pair first stands, how much
// of a target stands at a column. Inline, as they are the inner loops of both.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cstring>
#endif

#include "line.h"

namespace kalvo::scan {

#if defined(__SSE2__)
// Elements i to i + 15 that hold `a`, as bits from bit 0.
inline unsigned hits_of(const char* text, int32_t i, __m128i a) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), a)));
}

// Elements i to i + 15 that hold `a` followed by `b`.
inline unsigned pair_hits_of(const char* text, int32_t i, __m128i a, __m128i b) {
  const __m128i firsts =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), a);
  const __m128i seconds =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1)), b);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, seconds)));
}
#endif

// The first element from `from` to `last` (both included, last < 255) that holds `a`, or -1.
inline int32_t find_first(const char* text, char a, int32_t from, int32_t last) {
#if defined(__SSE2__)
  // Sixteen elements at a time, inline: most searches end within a few blocks, where a
  // library call would cost more than the scan. The block that would read behind element
  // 254 is loaded from element 239, the elements in front of `from` shifted out.
  constexpr int32_t kLastBlock = 255 - 16;
  const __m128i wanted = _mm_set1_epi8(a);
  int32_t i = from;
  for (; i <= last && i <= kLastBlock; i += 16) {
    if (const unsigned hits = hits_of(text, i, wanted); hits != 0) {
      const int32_t found = i + __builtin_ctz(hits);
      return found <= last ? found : -1;
    }
  }
  if (i <= last) {
    if (const unsigned hits = hits_of(text, kLastBlock, wanted) >> (i - kLastBlock); hits != 0) {
      const int32_t found = i + __builtin_ctz(hits);
      return found <= last ? found : -1;
    }
  }
  return -1;
#else
  const void* hit = std::memchr(text + from, a, static_cast<size_t>(last - from + 1));
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - text);
#endif
}

#if defined(__SSE2__)
// The first element from `from` to `last` (both included, last < 254) that holds `a`
// followed by `b`, or -1.
inline int32_t find_pair(const char* text, char a, char b, int32_t from, int32_t last) {
  // The second load of a block reads one element further, so the last block starts at 238.
  constexpr int32_t kLastBlock = 255 - 17;
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  int32_t i = from;
  for (; i <= last && i <= kLastBlock; i += 16) {
    if (const unsigned hits = pair_hits_of(text, i, first, second); hits != 0) {
      const int32_t found = i + __builtin_ctz(hits);
      return found <= last ? found : -1;
    }
  }
  if (i <= last) {
    if (const unsigned hits = pair_hits_of(text, kLastBlock, first, second) >> (i - kLastBlock);
        hits != 0) {
      const int32_t found = i + __builtin_ctz(hits);
      return found <= last ? found : -1;
    }
  }
  return -1;
}
#endif

#if defined(__SSE2__)
// The first element from `from` to `last` (both included) where the target's first two
// characters and its last one stand as in the target, or -1: the places where it may
// occur. For targets of 3 to kLongestEnds characters.
inline constexpr int32_t kLongestEnds = 17;
inline int32_t find_ends(const char* text, const Line& target, int32_t target_length, int32_t from,
                         int32_t last) {
  const int32_t reach = target_length - 1;
  const int32_t last_block = kLineWidth - 16 - reach;
  const __m128i first = _mm_set1_epi8(target[0]);
  const __m128i second = _mm_set1_epi8(target[1]);
  const __m128i final = _mm_set1_epi8(target[static_cast<size_t>(reach)]);
  auto places_at = [&](int32_t i) {
    const __m128i a =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), first);
    const __m128i b =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1)), second);
    const __m128i c =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + reach)), final);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)));
  };
  int32_t i = from;
  for (; i <= last && i <= last_block; i += 16) {
    if (const unsigned places = places_at(i); places != 0) {
      const int32_t found = i + __builtin_ctz(places);
      return found <= last ? found : -1;
    }
  }
  if (i <= last) {
    if (const unsigned places = places_at(last_block) >> (i - last_block); places != 0) {
      const int32_t found = i + __builtin_ctz(places);
      return found <= last ? found : -1;
    }
  }
  return -1;
}

// Whether the whole target stands at element `at`.
inline bool whole_at(const char* text, const Line& target, int32_t target_length, int32_t at) {
  if (target_length <= 16 && at + 16 <= kLineWidth) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target.data()));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    const unsigned wanted = (1u << target_length) - 1;
    return (same & wanted) == wanted;
  }
  for (int32_t k = 0; k < target_length; ++k) {
    if (text[at + k] != target[static_cast<size_t>(k)]) return false;
  }
  return true;
}

// Whether a first part of the target (its first character on) ends right in front of
// element `place`, beginning at `from` or later (place - from <= 16).
inline bool first_part_in_front(const char* text, const Line& target, int32_t from, int32_t place) {
  if (from >= place) return false;
  const int32_t base = std::max(place - 16, 0);
  auto firsts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base)), _mm_set1_epi8(target[0]))));
  firsts &= ((1u << (place - base)) - 1) & (~0u << (from - base));
  for (; firsts != 0; firsts &= firsts - 1) {
    const int32_t c = base + __builtin_ctz(firsts);
    int32_t k = 1;
    while (c + k < place && text[c + k] == target[static_cast<size_t>(k)]) ++k;
    if (c + k == place) return true;
  }
  return false;
}

// Whether the target's first character stands nowhere else in it but maybe at its end,
// so that a failed partial match holds it only at its first column.
inline bool first_stands_alone(const Line& target, int32_t target_length) {
  const __m128i inner = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target.data() + 1));
  const auto same =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(inner, _mm_set1_epi8(target[0]))));
  return (same & ((1u << (target_length - 2)) - 1)) == 0;
}
#endif

// How many characters from the start of the target match the text from element `at` on
// (at least 1: the first one is known to match).
inline int32_t matched_at(const char* text, const Line& target, int32_t target_length, int32_t at) {
  int32_t matched = 1;
  while (matched < target_length && target[static_cast<size_t>(matched)] == text[at + matched]) {
    ++matched;
  }
  return matched;
}

}  // namespace kalvo::scan
