// The one text type of the program: a line of 255 columns padded with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvo {

inline constexpr int32_t kLineWidth = 255;

// Columns are numbered from 1 in every interface; column c is element c - 1.
using Line = std::array<char, kLineWidth>;

// trimmed_length of a text whose columns behind `columns` (0 to 255) hold only blanks and
// NULs, such as a line that has just been read: the scan starts at column `columns`.
inline int32_t trimmed_length(const Line& text, int32_t columns) {
  const char* const p = text.data();
  int32_t n = columns;
  // A byte is a blank (0x20) or a NUL exactly when clearing bit 5 leaves nothing.
#if defined(__SSE2__)
  // Sixteen columns at a time while they are all blanks or NULs.
  const __m128i keep = _mm_set1_epi8(static_cast<char>(0xDF));
  while (n >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const int empty =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(chunk, keep), _mm_setzero_si128()));
    if (empty != 0xFFFF) {
      // The highest column of the chunk that holds something.
      return n - 16 + (32 - __builtin_clz(static_cast<unsigned>(~empty & 0xFFFF)));
    }
    n -= 16;
  }
#else
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p + n - 8, sizeof word);
    if ((word & 0xDFDFDFDFDFDFDFDFull) != 0) break;
    n -= 8;
  }
#endif
  while (n > 0 && (p[n - 1] & 0xDF) == 0) --n;
  return n;
}

// The last column holding something other than a blank or a NUL, or 0 when there is none.
// A tab or any other byte ends the scan.
inline int32_t trimmed_length(const Line& text) { return trimmed_length(text, kLineWidth); }

// The first byte from `from` up to `to` (not included) that is `a` or `b`, or nullptr. Only
// the bytes of the range are read.
inline const char* find_either(const char* from, const char* to, char a, char b) {
#if defined(__SSE2__)
  if (to - from >= 16) {
    // Sixteen bytes at a time; the last chunk ends at `to` and may overlap the one before,
    // whose bytes held neither.
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (const char* p = from;; p += 16) {
      if (to - p < 16) p = to - 16;
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const int hits =
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
      if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
      if (p + 16 == to) return nullptr;
    }
  }
#endif
  for (const char* p = from; p < to; ++p) {
    if (*p == a || *p == b) return p;
  }
  return nullptr;
}

// A line holding `text` from column 1, cut after column 255, blanks behind it.
inline Line make_line(std::string_view text) {
  Line line;
  const size_t n = text.size() < line.size() ? text.size() : line.size();
  for (size_t i = 0; i < n; ++i) line[i] = text[i];
  for (size_t i = n; i < line.size(); ++i) line[i] = ' ';
  return line;
}

// Columns 1 to trimmed_length: the text of a line, a target or a synonym.
inline std::string_view line_text(const Line& line) {
  return std::string_view(line.data(), static_cast<size_t>(trimmed_length(line)));
}

}  // namespace kalvo
