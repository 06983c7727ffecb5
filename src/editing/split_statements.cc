#include "editing/split_statements.h"

#include <cstring>

namespace kalvo {

int32_t split_statements(Line& line, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text) {
  // The new text is never shorter than what it has consumed of the line, so it cannot be
  // built in place; the area is static to keep the per-line path free of allocation.
  static Line output;

  const int32_t length = trimmed_length(line);
  int32_t used = 0;
  int32_t result = 0;
  // Characters that do not fit are dropped one by one, so a cut may fall inside an
  // expanded separator or break mark; nothing is ever written behind column 255.
  auto append = [&](const char* text, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (used == kLineWidth) {
        result = 1;
        return;
      }
      output[used++] = text[i];
    }
  };

  bool after_separator = false;
  for (int32_t column = 1; column <= length && result == 0; ++column) {
    const char c = line[column - 1];
    if (c == separator) {
      append(separator_text.data(), 3);
      after_separator = true;
    } else if (c == break_mark) {
      append(break_text.data(), 2);
      after_separator = false;
    } else if (after_separator && c == ' ') {
      // One blank behind a separator would only indent the continuation after the tab.
      after_separator = false;
    } else {
      after_separator = false;
      append(&c, 1);
    }
  }

  // The columns behind the new text keep what they held: they lay behind the old text.
  std::memcpy(line.data(), output.data(), static_cast<size_t>(used));
  return result;
}

}  // namespace kalvo
