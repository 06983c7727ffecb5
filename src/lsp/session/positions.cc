/*
 * Translates between byte offsets and two ways of counting: the editor's lines and characters, and
 * records with byte columns. index_lines scans the text once, and the lookups then work from the
 * sorted starts it collected, so a LineIndex is valid only for the exact text it was built from
 * and must be rebuilt after an edit. Characters are measured by one shared decoder in both
 * directions, which keeps offset_of and position_of in step even on invalid UTF-8.
 */
#include "lsp/session/positions.h"

#include <algorithm>
#include <cstring>

namespace kalvo::lsp {
namespace {

// False past the end of the text, so a sequence cut off there is treated as invalid without a
// bounds check in the caller.
bool continuation(std::string_view text, size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The bytes and the UTF-16 code units of the character at `at`; a byte that begins no
// valid sequence is a character of its own.
struct Character {
  size_t bytes;
  int64_t utf16;
};

// Needs `at` inside the text. The result is at least one byte and never reaches past the text, so
// loops that advance by it always finish.
Character character_at(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, 1};
  // Leads 0xC0 and 0xC1 could only spell ASCII in an overlong form, so they fall through to the
  // single-byte result.
  if (lead >= 0xC2 && lead <= 0xDF && continuation(text, at + 1)) return {2, 1};
  if (lead >= 0xE0 && lead <= 0xEF && continuation(text, at + 1) && continuation(text, at + 2)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Rejects overlong forms after 0xE0 and surrogates after 0xED. ED A0 80 therefore counts as
    // three characters of one byte each.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return {1, 1};
    return {3, 1};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && continuation(text, at + 1) && continuation(text, at + 2) &&
      continuation(text, at + 3)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Rejects overlong forms after 0xF0 and values above U+10FFFF after 0xF4.
    if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return {1, 1};
    return {4, 2};
  }
  return {1, 1};
}

// Where the editor line that begins at `start` ends, line end not included.
size_t line_end(std::string_view text, const LineIndex& lines, size_t line) {
  size_t end = line + 1 < lines.line_starts.size() ? lines.line_starts[line + 1] : text.size();
  const size_t start = lines.line_starts[line];
  if (end > start && text[end - 1] == '\n') --end;
  if (end > start && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

std::string_view encoding_name(PositionEncoding encoding) {
  return encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16";
}

LineIndex index_lines(std::string_view text) {
  LineIndex lines;
  lines.size = text.size();
  lines.line_starts.push_back(0);
  // An empty text has one editor line but no record.
  if (!text.empty()) lines.record_starts.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end;) {
    // The stretch up to the next LF, then the lone CRs inside it.
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* const stop = lf != nullptr ? lf : end;
    // Lone CRs are added before the LF that follows them, which keeps line_starts ascending for
    // the binary search in position_of. "a\r\r\nb" gives 2 for the first CR, skips the second and
    // gives 4 for the LF.
    for (const char* cr = p;
         (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<size_t>(stop - cr)))) !=
         nullptr;
         ++cr) {
      // A CR right in front of the LF is part of the line end; any other ends a line.
      if (cr + 1 != lf) lines.line_starts.push_back(static_cast<size_t>(cr + 1 - begin));
    }
    if (lf == nullptr) break;
    const auto next = static_cast<size_t>(lf + 1 - begin);
    lines.line_starts.push_back(next);
    if (next < text.size()) lines.record_starts.push_back(next);
    p = lf + 1;
  }
  return lines;
}

int64_t code_units(std::string_view text, PositionEncoding encoding) {
  if (encoding == PositionEncoding::utf8) return static_cast<int64_t>(text.size());
  int64_t units = 0;
  for (size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    units += c.utf16;
    at += c.bytes;
  }
  return units;
}

size_t offset_of(std::string_view text, const LineIndex& lines, Position position,
                 PositionEncoding encoding) {
  if (position.line < 0) return 0;
  if (static_cast<size_t>(position.line) >= lines.line_starts.size()) return text.size();
  const auto line = static_cast<size_t>(position.line);
  const size_t start = lines.line_starts[line];
  const size_t end = line_end(text, lines, line);
  if (position.character <= 0) return start;
  size_t at = start;
  int64_t units = 0;
  // A target inside a character takes that character whole. At 13 UTF-16 units, a target of 14 in
  // front of a four-byte character ends at 15 units, behind it.
  while (at < end && units < position.character) {
    const Character c = character_at(text, at);
    at += c.bytes;
    units += encoding == PositionEncoding::utf8 ? static_cast<int64_t>(c.bytes) : c.utf16;
  }
  return std::min(at, end);
}

Position position_of(std::string_view text, const LineIndex& lines, size_t offset,
                     PositionEncoding encoding) {
  offset = std::min(offset, text.size());
  const auto found = std::upper_bound(lines.line_starts.begin(), lines.line_starts.end(), offset);
  const auto line = static_cast<size_t>(found - lines.line_starts.begin() - 1);
  const size_t start = lines.line_starts[line];
  // An offset within the line end, such as between CR and LF, counts as the end of the line's
  // text.
  const size_t stop = std::min(offset, line_end(text, lines, line));
  int64_t units = 0;
  for (size_t at = start; at < stop;) {
    const Character c = character_at(text, at);
    if (at + c.bytes > stop) break;
    units += encoding == PositionEncoding::utf8 ? static_cast<int64_t>(c.bytes) : c.utf16;
    at += c.bytes;
  }
  return {static_cast<int64_t>(line), units};
}

size_t offset_of_record(const LineIndex& lines, int64_t record, int64_t column) {
  // A record below 1 also gives the end of the text, not its start.
  if (record < 1 || static_cast<size_t>(record) > lines.record_starts.size()) return lines.size;
  const size_t start = lines.record_starts[static_cast<size_t>(record - 1)];
  const size_t next = static_cast<size_t>(record) < lines.record_starts.size()
                          ? lines.record_starts[static_cast<size_t>(record)]
                          : lines.size;
  const size_t at = start + static_cast<size_t>(std::max<int64_t>(column, 1) - 1);
  // The bound is the start of the next record, so the LF still has a column. In "AB\rCD\nEF\n"
  // column 99 of record 1 gives 6, which is already the first byte of record 2.
  return std::min(at, next);
}

int64_t record_of_offset(const LineIndex& lines, size_t offset) {
  const auto found =
      std::upper_bound(lines.record_starts.begin(), lines.record_starts.end(), offset);
  // The number of starts at or before the offset is the record number itself. The floor of 1
  // matters for an empty text, which has no starts.
  return std::max<int64_t>(found - lines.record_starts.begin(), 1);
}

}  // namespace kalvo::lsp
