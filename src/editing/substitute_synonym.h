#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "line.h"

namespace kalvo {

// Replaces the target's length of columns from `column` on by the synonym's text.
// Returns the column behind the inserted text; 0 when the occurrence ended the line and
// began after column 1; -1, the line unchanged, when the result would pass column 255.
int32_t substitute_synonym(Line& line, const Line& target, const Line& synonym, int32_t column);

namespace detail {

// Writes the debugging information on an occurrence that does not lie inside the line's
// text and stops the run as an internal error.
[[noreturn]] void substitution_outside_the_text(const Line& line, int32_t length,
                                                const Line& target, int32_t target_length,
                                                const Line& synonym, int32_t synonym_length,
                                                int32_t column);

#if defined(__SSE2__)
// Puts the first `count` bytes of `from` (0 to 16; 16 bytes readable there) at `to`,
// leaving the rest of the 16 bytes at `to` as they are.
inline void put_front(char* to, const char* from, int32_t count) {
  alignas(16) static constexpr unsigned char kMasks[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0};
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks + 16 - count));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(_mm_and_si128(mask, text), _mm_andnot_si128(mask, old)));
}
#endif

}  // namespace detail

// The same with the trimmed_length of the line, the target and the synonym known to the
// caller. Unless the result is -1, the line's trimmed_length afterwards is
// length - target_length + synonym_length (for a synonym of at least one character).
// Inline, as apply_synonyms substitutes many times a line.
inline int32_t substitute_synonym(Line& line, int32_t length, const Line& target,
                                  int32_t target_length, const Line& synonym,
                                  int32_t synonym_length, int32_t column) {
  const int32_t new_length = length - target_length + synonym_length;
  if (new_length > kLineWidth) return -1;

  // A column from the search always leaves the whole occurrence inside the line's text;
  // anything else means the search and this routine disagree about the line. A column in
  // front of column 1 is just as impossible and would write outside the line.
  if (column < 1 || column > length - target_length + 1) {
    detail::substitution_outside_the_text(line, length, target, target_length, synonym,
                                          synonym_length, column);
  }

  const int32_t tail_start = column + target_length;  // first column behind the occurrence
  const int32_t tail_length = length - (tail_start - 1);
  char* const insert = line.data() + (column - 1);
  // The tail moves within the line, right or left by the difference of the two lengths;
  // memmove takes care of the overlap, so no copy of the line is needed.
  if (synonym_length != target_length) {
    std::memmove(insert + synonym_length, insert + target_length, static_cast<size_t>(tail_length));
  }
#if defined(__SSE2__)
  // A short synonym, and the blanks that a shorter one leaves behind the new text, go in
  // with one 16-byte store each where the line has room for it.
  if (synonym_length <= 16 && column - 1 + 16 <= kLineWidth) {
    detail::put_front(insert, synonym.data(), synonym_length);
  } else {
    std::memcpy(insert, synonym.data(), static_cast<size_t>(synonym_length));
  }
  if (target_length > synonym_length) {
    static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (length - new_length <= 16 && new_length + 16 <= kLineWidth) {
      detail::put_front(line.data() + new_length, kBlanks, length - new_length);
    } else {
      std::memset(line.data() + new_length, ' ', static_cast<size_t>(length - new_length));
    }
  }
#else
  std::memcpy(insert, synonym.data(), static_cast<size_t>(synonym_length));
  // A shorter synonym leaves the end of the old text behind the new one.
  if (target_length > synonym_length) {
    std::memset(line.data() + new_length, ' ', static_cast<size_t>(length - new_length));
  }
#endif

  // Nothing follows a synonym that replaced the end of the line, so the search for this
  // entry is over; at column 1 the caller is sent behind the synonym all the same.
  if (tail_length == 0 && column > 1) return 0;
  return column + synonym_length;
}

}  // namespace kalvo
