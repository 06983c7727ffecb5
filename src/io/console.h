// Console records with ASA carriage control. Character 1 of every record decides where
// its line goes and is not shown; a record's line end is written in front of the next
// record, not behind its own text. Each record reaches the operating system in one
// write call before the writer returns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kalvo {

// One edit descriptor of a formatted record, carrying its item where it takes one.
struct Edit {
  enum class Kind : uint8_t { literal, integer, real, text, text_width, skip };
  Kind kind;
  std::string_view text{};
  int64_t integer = 0;
  double real = 0;
  int32_t width = 0;
  int32_t decimals = 0;
};

constexpr Edit lit(std::string_view text) { return {Edit::Kind::literal, text}; }
// Iw: right-justified in w columns, w asterisks when it does not fit.
constexpr Edit iw(int64_t value, int32_t w) { return {Edit::Kind::integer, {}, value, 0, w, 0}; }
// Fw.d: fixed point with d decimals in w columns, w asterisks when it does not fit.
constexpr Edit fwd(double value, int32_t w, int32_t d) {
  return {Edit::Kind::real, {}, 0, value, w, d};
}
// A: the whole text.
constexpr Edit a(std::string_view text) { return {Edit::Kind::text, text}; }
// Aw: right-justified in w columns when shorter, its first w characters when longer.
constexpr Edit aw(std::string_view text, int32_t w) {
  return {Edit::Kind::text_width, text, 0, 0, w, 0};
}
// nX: n columns skipped; they become blanks only when something is written behind them.
constexpr Edit nx(int32_t n) { return {Edit::Kind::skip, {}, 0, 0, n, 0}; }

void write_console_formatted(std::initializer_list<Edit> format);

// One item of a list-directed record: a text, or an integer in 11 columns.
struct ListItem {
  constexpr ListItem(std::string_view t) : text(t) {}
  constexpr ListItem(const char* t) : text(t) {}
  constexpr ListItem(int64_t value) : is_integer(true), integer(value) {}
  constexpr ListItem(int32_t value) : is_integer(true), integer(value) {}
  bool is_integer = false;
  std::string_view text{};
  int64_t integer = 0;
};

// A leading blank, then the items; texts join without separators and continue on a new
// record (with its own blank) where the room of 79 characters runs out.
void write_console_list(std::initializer_list<ListItem> items);

// One record laid out by the caller, character 1 (the carriage control) included; written
// like the records of the two writers above, in one write call. The progress line keeps
// its record ready between reads and goes this way.
void write_console_record(std::string_view record);

// A record whose carriage control is "+" (back to the start of the open line), laid out by
// the caller with the CR that the "+" becomes already in its place: the bytes go out as
// they are, in one write call, with no copy. The progress line goes this way.
void write_console_overprint(std::string_view bytes);

// Where console records go (standard output unless a test points it elsewhere), and
// whether the line of the last record is still open.
struct ConsoleState {
  int fd = 1;
  bool line_open = false;
};
ConsoleState& console_state();

// Writes bytes to the console stream without any check; the stop texts use it.
void write_console_unchecked(std::string_view bytes);

}  // namespace kalvo
