#include "check/line_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvo {
namespace {

// 1 to kLineWidth: where each column of a line that stays as it is goes.
constexpr std::array<int16_t, kLineWidth> kColumnNumbers = [] {
  std::array<int16_t, kLineWidth> numbers{};
  for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<int16_t>(k + 1);
  return numbers;
}();

}  // namespace

void display_columns(const char* text, int32_t n, int16_t* columns) {
  int32_t d = 0;
  bool behind_label_tab = false;
  for (int32_t k = 0; k < n; ++k) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while none of them is a TAB, LF or CR (or lower) and no
    // continuation mark can stand first: each takes the next column.
    if (!behind_label_tab && n - k >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
      const __m128i low =
          _mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8('\r')), _mm_setzero_si128());
      if (_mm_movemask_epi8(low) == 0) {
        const __m128i base = _mm_set1_epi16(static_cast<int16_t>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + k),
                         _mm_add_epi16(base, _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + k + 8),
                         _mm_add_epi16(base, _mm_setr_epi16(9, 10, 11, 12, 13, 14, 15, 16)));
        d += 16;
        k += 15;
        continue;
      }
      // The bytes in front of the first of them take the next columns too.
      const int32_t plain = std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(low)));
      for (const int32_t end = k + plain; k < end; ++k) columns[k] = static_cast<int16_t>(++d);
    }
#endif
    const char c = text[k];
    // Most bytes are none of TAB, LF and CR, and no continuation mark behind a tab.
    if (static_cast<unsigned char>(c) > '\r' && !behind_label_tab) {
      columns[k] = static_cast<int16_t>(++d);
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\n') d = 0;
      behind_label_tab = false;
      columns[k] = 0;
      continue;
    }
    if (behind_label_tab) {
      behind_label_tab = false;
      if (c >= '1' && c <= '9') {
        columns[k] = 6;
        continue;
      }
    }
    if (c == '\t' && d < 6) {
      columns[k] = static_cast<int16_t>(d + 1);
      d = 6;
      behind_label_tab = true;
      continue;
    }
    columns[k] = static_cast<int16_t>(++d);
  }
}

int32_t sequence_field_column(const char* text, int32_t length, const int16_t* display,
                              int32_t line_length) {
  constexpr int32_t first = kSequenceFieldEnd - 7;
  if (line_length <= 0 || line_length >= first || length < 2 || display[length - 1] < first ||
      display[length - 1] > kSequenceFieldEnd) {
    return 0;
  }
  auto blank = [&](int32_t p) { return text[p - 1] == ' ' || text[p - 1] == '\t'; };
  auto digit = [&](int32_t p) { return text[p - 1] >= '0' && text[p - 1] <= '9'; };
  // The first column in 73 to 80, behind column 72.
  int32_t from = length;
  while (from > 1 && display[from - 2] >= first) --from;
  if (from < 2 || display[from - 2] != first - 1 || !blank(from - 1)) return 0;
  if (display[length - 1] == kSequenceFieldEnd && display[from - 1] == first &&
      length - from == 7) {
    bool number = digit(length);
    for (int32_t k = from; k <= length && number; ++k) {
      const char c = text[k - 1];
      number = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    if (number) return from;
  }
  int32_t field = from;
  while (field < length && blank(field)) ++field;
  if (blank(field)) return 0;
  int32_t before = field - 1;
  while (before >= 1 && blank(before)) --before;
  if (field - 1 - before >= kSequenceGap) return field;
  // A right-aligned number behind a shorter gap: a statement's last word is no number
  // that ends in column 80 apart from it, but where the statement asks for an operand.
  if (display[length - 1] != kSequenceFieldEnd) return 0;
  for (int32_t k = field; k <= length; ++k) {
    if (!digit(k)) return 0;
  }
  if (before < 1) return field;
  switch (text[before - 1]) {
    case '=':
    case '+':
    case '-':
    case '*':
    case '/':
    case ',':
    case '(':
      return 0;
    default:
      return field;
  }
}

void lay_out_line(const char* edited, int32_t length, const char* output, int32_t columns,
                  const SplitColumnMap& map, const LineOrigins& origins, int32_t line_length,
                  int32_t sequence_from, std::array<int16_t, kLineWidth>& output_display,
                  LineLayout& layout) {
  display_columns(output, columns, output_display.data());
  const auto n = static_cast<size_t>(length);
  // The first output column of each edited column; 0 for a dropped blank.
  std::array<int16_t, kLineWidth> first{};
  // Most lines are not split: each column stays where it is.
  if (columns == length &&
      std::memcmp(map.data(), kColumnNumbers.data(), n * sizeof(int16_t)) == 0) {
    std::copy_n(kColumnNumbers.begin(), n, first.begin());
    std::copy_n(output_display.begin(), n, layout.display.begin());
  } else {
    for (int32_t k = columns; k >= 1; --k) {
      first[static_cast<size_t>(map[static_cast<size_t>(k - 1)] - 1)] = static_cast<int16_t>(k);
    }
    for (size_t i = 0; i < n; ++i) {
      const int32_t k = first[i];
      layout.display[i] = k > 0 ? output_display[static_cast<size_t>(k - 1)] : 0;
    }
  }
  std::fill_n(layout.behind_separator.begin(), n, int16_t{0});
  for (const char* at = edited;
       (at = static_cast<const char*>(
            std::memchr(at, ';', static_cast<size_t>(edited + length - at)))) != nullptr;
       ++at) {
    const auto i = static_cast<size_t>(at - edited);
    const int32_t k = first[i];
    if (k > 0 && k + 3 <= columns) layout.behind_separator[i] = map[static_cast<size_t>(k + 2)];
  }
  // The sequence field, and what a synonym put in place of text of it, is never read by
  // the compiler while it stays behind the line length, in the source as in the output.
  std::fill_n(layout.sequence.begin(), n, false);
  if (line_length <= 0 || sequence_from <= 0) return;
  for (size_t i = 0; i < n; ++i) {
    layout.sequence[i] = layout.display[i] > line_length &&
                         (origins.changed() ? origins.origin(static_cast<int32_t>(i + 1)).column
                                            : static_cast<int32_t>(i + 1)) >= sequence_from;
  }
}

}  // namespace kalvo
