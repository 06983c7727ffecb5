// Positions in a document as the editor counts them, and as kalvo does.
//
// The editor: lines from 0, each ended by LF, CR LF or a CR alone; characters from 0 in
// the negotiated encoding (UTF-8 bytes or UTF-16 code units). kalvo: records from 1, each
// ended by LF only (a lone CR stays inside a record, where it ends the record's data);
// columns from 1, one byte each. The text is the document's as the editor sent it, so a
// byte offset into it links the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvo::lsp {

enum class PositionEncoding : uint8_t { utf8, utf16 };

// The protocol's name of an encoding: "utf-8" or "utf-16".
std::string_view encoding_name(PositionEncoding encoding);

struct Position {
  int64_t line = 0;
  int64_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct TextRange {
  Position start;
  Position end;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Where the editor's lines and kalvo's records of a text begin.
struct LineIndex {
  // The byte offset of each editor line; line 0 at 0. A text ending in a line end has an
  // empty last line behind it.
  std::vector<size_t> line_starts;
  // The byte offset of each record: record 1 at [0]. Like kalvo, a text ending in LF has no
  // record behind it.
  std::vector<size_t> record_starts;
  size_t size = 0;
};

LineIndex index_lines(std::string_view text);

// The offset of an editor position. A character beyond its line's end means the end of
// the line, a line beyond the last the end of the text (as the protocol has it); a position
// inside a UTF-8 sequence (UTF-16: inside a surrogate pair) moves to the character's end.
size_t offset_of(std::string_view text, const LineIndex& lines, Position position,
                 PositionEncoding encoding);

// The editor position of an offset (at most the text's size). An offset inside a UTF-8
// sequence counts as the character's start.
Position position_of(std::string_view text, const LineIndex& lines, size_t offset,
                     PositionEncoding encoding);

// The offset of kalvo's record (from 1) and byte column (from 1); a column beyond the
// record's bytes is its end, a record beyond the last the end of the text.
size_t offset_of_record(const LineIndex& lines, int64_t record, int64_t column);

// The record (from 1) that holds an offset.
int64_t record_of_offset(const LineIndex& lines, size_t offset);

// How many code units the bytes of `text` are in `encoding`; invalid UTF-8 counts one
// unit a byte.
int64_t code_units(std::string_view text, PositionEncoding encoding);

}  // namespace kalvo::lsp
