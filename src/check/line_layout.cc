#include "check/line_layout.h"

namespace kalvo {

void display_columns(const char* text, int32_t n, int16_t* columns) {
  int32_t d = 0;
  bool behind_label_tab = false;
  for (int32_t k = 0; k < n; ++k) {
    const char c = text[k];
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

void lay_out_line(const char* edited, int32_t length, const char* output, int32_t columns,
                  const SplitColumnMap& map, const LineOrigins& origins,
                  const std::array<int16_t, kLineWidth>& input_display, int32_t line_length,
                  std::array<int16_t, kLineWidth>& output_display, LineLayout& layout) {
  display_columns(output, columns, output_display.data());
  const bool split = find_either(edited, edited + length, ';', '%') != nullptr;
  // The first output column of each edited column; 0 for a dropped blank.
  std::array<int16_t, kLineWidth> first{};
  for (int32_t k = columns; k >= 1; --k) {
    first[static_cast<size_t>(map[static_cast<size_t>(k - 1)] - 1)] = static_cast<int16_t>(k);
  }
  for (int32_t p = 1; p <= length; ++p) {
    const auto i = static_cast<size_t>(p - 1);
    const int32_t k = first[i];
    layout.display[i] = k > 0 ? output_display[static_cast<size_t>(k - 1)] : 0;
    layout.behind_separator[i] = 0;
    if (edited[i] == ';' && k > 0 && k + 3 <= columns) {
      layout.behind_separator[i] = map[static_cast<size_t>(k + 2)];
    }
    // Input text behind the line length that stays behind it, such as a sequence field,
    // is never read by the compiler, in the source as in the output. A line that splitting
    // makes several is no fixed-form line before it: all of its text is meant to be read.
    bool sequence = false;
    if (line_length > 0 && !split && layout.display[i] > line_length) {
      const ColumnOrigin origin = origins.origin(p);
      sequence =
          origin.entry < 0 && input_display[static_cast<size_t>(origin.column - 1)] > line_length;
    }
    layout.sequence[i] = sequence;
  }
}

}  // namespace kalvo
