#include "lsp/session/positions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

TEST(IndexLines, EditorLinesEndAtAnyLineEndRecordsOnlyAtLf) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> lines;
    std::vector<size_t> records;
  };
  const Case cases[] = {
      {"empty", "", {0}, {}},
      {"no line end", "ab", {0}, {0}},
      {"LF", "ab\ncd\n", {0, 3, 6}, {0, 3}},
      {"CR LF", "ab\r\ncd", {0, 4}, {0, 4}},
      {"a lone CR ends an editor line inside a record", "ab\rcd\nef", {0, 3, 6}, {0, 6}},
      {"CR CR LF", "a\r\r\nb", {0, 2, 4}, {0, 4}},
      {"a CR at the end", "ab\r", {0, 3}, {0}},
      {"empty lines", "\n\n", {0, 1, 2}, {0, 1}},
  };
  for (const Case& c : cases) {
    const LineIndex lines = index_lines(c.text);
    EXPECT_EQ(lines.line_starts, c.lines) << c.name;
    EXPECT_EQ(lines.record_starts, c.records) << c.name;
  }
}

TEST(Positions, Utf8AndUtf16CountTheSameBytesDifferently) {
  // "é" is 2 bytes and 1 UTF-16 unit, "€" 3 bytes and 1 unit, "𝄞" 4 bytes and 2 units.
  const std::string text = "      X = '\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e' ; Y\r\nZ";
  const LineIndex lines = index_lines(text);
  struct Case {
    size_t offset;
    Position utf8;
    Position utf16;
  };
  const Case cases[] = {
      {0, {0, 0}, {0, 0}},    {11, {0, 11}, {0, 11}}, {13, {0, 13}, {0, 12}},
      {16, {0, 16}, {0, 13}}, {20, {0, 20}, {0, 15}}, {21, {0, 21}, {0, 16}},
      {27, {1, 0}, {1, 0}},   {28, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position_of(text, lines, c.offset, PositionEncoding::utf8), c.utf8) << c.offset;
    EXPECT_EQ(position_of(text, lines, c.offset, PositionEncoding::utf16), c.utf16) << c.offset;
    EXPECT_EQ(offset_of(text, lines, c.utf8, PositionEncoding::utf8), c.offset) << c.offset;
    EXPECT_EQ(offset_of(text, lines, c.utf16, PositionEncoding::utf16), c.offset) << c.offset;
  }
  // Inside a character: its start counts going to positions, its end coming from them.
  EXPECT_EQ(position_of(text, lines, 12, PositionEncoding::utf16), (Position{0, 11}));
  EXPECT_EQ(offset_of(text, lines, {0, 12}, PositionEncoding::utf8), 13u);
  EXPECT_EQ(offset_of(text, lines, {0, 14}, PositionEncoding::utf16), 20u);  // inside the pair
  // Beyond a line's end: its end, not the next line; beyond the last line: the text's end.
  EXPECT_EQ(offset_of(text, lines, {0, 99}, PositionEncoding::utf16), 25u);
  EXPECT_EQ(offset_of(text, lines, {7, 0}, PositionEncoding::utf16), text.size());
  // The CR LF belongs to no column of the line.
  EXPECT_EQ(position_of(text, lines, 26, PositionEncoding::utf8), (Position{0, 25}));
}

TEST(Positions, RecordsAndColumnsAreKalvosWhereALoneCrSplitsTheEditorsLine) {
  const std::string text = "AB\rCD\nEF\n";
  const LineIndex lines = index_lines(text);
  EXPECT_EQ(offset_of_record(lines, 1, 1), 0u);
  EXPECT_EQ(offset_of_record(lines, 1, 5), 4u);
  EXPECT_EQ(position_of(text, lines, offset_of_record(lines, 1, 5), PositionEncoding::utf16),
            (Position{1, 1}));
  EXPECT_EQ(offset_of_record(lines, 1, 99), 6u);  // clamped to the record
  EXPECT_EQ(offset_of_record(lines, 2, 2), 7u);
  EXPECT_EQ(offset_of_record(lines, 3, 1), text.size());
  EXPECT_EQ(record_of_offset(lines, 4), 1);
  EXPECT_EQ(record_of_offset(lines, 6), 2);
  EXPECT_EQ(record_of_offset(lines, 9), 2);
}

}  // namespace
}  // namespace kalvo::lsp
