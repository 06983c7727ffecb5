#include "editing/split_statements.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvo {
namespace {

// Whether the first `n` columns of the line hold `a` or `b`. Most lines hold neither, so
// the whole text is looked at, sixteen columns at a time, before any answer; only columns
// of the line are read.
[[gnu::always_inline]] inline bool holds_either(const Line& line, size_t n, char a, char b) {
#if defined(__SSE2__)
  const char* const text = line.data();
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  auto marks = [&](size_t at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    return _mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb));
  };
  if (n < 16) {
    // The chunk reaches behind the text, into columns that do not count.
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i inside = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(n)));
    return _mm_movemask_epi8(_mm_and_si128(marks(0), inside)) != 0;
  }
  // The last chunk ends with the text and may overlap the one before.
  __m128i any = marks(n - 16);
  for (size_t i = 0; i + 16 < n; i += 16) any = _mm_or_si128(any, marks(i));
  return _mm_movemask_epi8(any) != 0;
#else
  return find_either(line.data(), line.data() + n, a, b) != nullptr;
#endif
}

// `map` is only written when kMap is set, so that kalvo's own splitting stays as it was.
template <bool kMap>
[[gnu::always_inline]] inline int32_t split_into(Line& line, int32_t length, char separator,
                                                 char break_mark,
                                                 const std::array<char, 3>& separator_text,
                                                 const std::array<char, 2>& break_text,
                                                 int32_t& columns,
                                                 [[maybe_unused]] SplitColumnMap* map) {
  // The new text is never shorter than what it has consumed of the line, so it cannot be
  // built in place; the area is static to keep the per-line path free of allocation.
  static Line output;

  const char* const text = line.data();
  const auto n = static_cast<size_t>(length);
  // Most lines hold neither mark, and the text in front of the first one stays where it
  // is: only what follows it is rebuilt.
  const char* const mark = find_either(text, text + n, separator, break_mark);
  if (mark == nullptr) {
    columns = length;
    if constexpr (kMap) {
      for (int32_t k = 0; k < length; ++k)
        (*map)[static_cast<size_t>(k)] = static_cast<int16_t>(k + 1);
    }
    return 0;
  }
  const auto first = static_cast<size_t>(mark - text);
  if constexpr (kMap) {
    for (size_t k = 0; k < first; ++k) (*map)[k] = static_cast<int16_t>(k + 1);
  }

  auto used = static_cast<int32_t>(first);
  int32_t result = 0;
  // Characters that do not fit are dropped, so a cut may fall inside an expanded separator
  // or break mark; nothing is ever written behind column 255.
  // `from`: the old column of the piece's first character; a piece of one mark's
  // expansion (`whole`) names that column throughout.
  auto append = [&](const char* piece, int32_t k, [[maybe_unused]] size_t from,
                    [[maybe_unused]] bool whole) {
    const int32_t room = kLineWidth - used;
    if constexpr (kMap) {
      const int32_t n = k < room ? k : room;
      for (int32_t m = 0; m < n; ++m) {
        (*map)[static_cast<size_t>(used + m)] =
            static_cast<int16_t>(from + 1 + (whole ? 0 : static_cast<size_t>(m)));
      }
    }
    if (k > room) {
      std::memcpy(output.data() + used, piece, static_cast<size_t>(room));
      used = kLineWidth;
      result = 1;
      return false;
    }
    std::memcpy(output.data() + used, piece, static_cast<size_t>(k));
    used += k;
    return true;
  };

  bool after_separator = false;
  size_t i = first;
  while (i < n) {
    const char c = text[i];
    if (c == separator) {
      if (!append(separator_text.data(), 3, i, true)) break;
      after_separator = true;
      ++i;
    } else if (c == break_mark) {
      if (!append(break_text.data(), 2, i, true)) break;
      after_separator = false;
      ++i;
    } else if (after_separator && c == ' ') {
      // One blank behind a separator would only indent the continuation after the tab.
      after_separator = false;
      ++i;
    } else {
      // Everything up to the next mark goes over as it stands.
      after_separator = false;
      const char* const next = find_either(text + i + 1, text + n, separator, break_mark);
      const size_t end = next != nullptr ? static_cast<size_t>(next - text) : n;
      if (!append(text + i, static_cast<int32_t>(end - i), i, false)) break;
      i = end;
    }
  }

  // The columns behind the new text keep what they held: they lay behind the old text.
  std::memcpy(line.data() + first, output.data() + first, static_cast<size_t>(used) - first);
  columns = used;
  return result;
}

// Out of line, so that a line without a mark costs no more than the look for one.
[[gnu::noinline]] int32_t split_marked(Line& line, int32_t length, char separator, char break_mark,
                                       const std::array<char, 3>& separator_text,
                                       const std::array<char, 2>& break_text, int32_t& columns) {
  return split_into<false>(line, length, separator, break_mark, separator_text, break_text, columns,
                           nullptr);
}

}  // namespace

int32_t split_statements(Line& line, int32_t length, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text, int32_t& columns) {
  if (length <= 0 || !holds_either(line, static_cast<size_t>(length), separator, break_mark)) {
    columns = length;
    return 0;
  }
  return split_marked(line, length, separator, break_mark, separator_text, break_text, columns);
}

int32_t split_statements(Line& line, int32_t length, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text, int32_t& columns,
                         SplitColumnMap& map) {
  return split_into<true>(line, length, separator, break_mark, separator_text, break_text, columns,
                          &map);
}

int32_t split_statements(Line& line, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text) {
  int32_t columns = 0;
  return split_statements(line, trimmed_length(line), separator, break_mark, separator_text,
                          break_text, columns);
}

}  // namespace kalvo
