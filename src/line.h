// The one text type of the program: a line of 255 columns padded with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kalvo {

inline constexpr int32_t kLineWidth = 255;

// Columns are numbered from 1 in every interface; column c is element c - 1.
using Line = std::array<char, kLineWidth>;

// The last column holding something other than a blank or a NUL, or 0 when there is none.
// A tab or any other byte ends the scan.
inline int32_t trimmed_length(const Line& text) {
  int32_t n = kLineWidth;
  // Eight columns at a time while they are all blanks or NULs: a byte is 0x20 or 0x00
  // exactly when clearing bit 5 leaves nothing.
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + n - 8, sizeof word);
    if ((word & 0xDFDFDFDFDFDFDFDFull) != 0) break;
    n -= 8;
  }
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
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
