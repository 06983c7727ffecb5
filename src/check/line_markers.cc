/*
 * Walks output text once, line by line, keeping a running count of the record that the compiler
 * would give the next line. add_line_markers cuts the text behind each LF and passes the record of
 * each line to before_line, which writes a marker only where record and count disagree. The path
 * goes in as given, so quote_marker_path has to come first.
 */
#include "check/line_markers.h"

#include <charconv>

namespace kalvo {

std::optional<std::string> quote_marker_path(std::string_view path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  for (const char c : path) {
    if (c == '\r' || c == '\n') return std::nullopt;
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void LineMarker::before_line(std::string& out, int64_t record) {
  if (record != 0 && record != counted) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, record);
    out += "# ";
    out.append(digits, result.ptr);
    out += ' ';
    out += quoted_path;
    out += "\r\n";
  }
  // The count moves on with or without a marker: after record 2 it is 3, so a second line of
  // record 2 gets a marker and a line of record 3 gets none.
  counted = record + 1;
}

std::string add_line_markers(std::string_view text, const OutputMap& map,
                             std::string_view quoted_path) {
  std::string marked;
  // Every line of a split record may need one, but few do: a quarter more is plenty.
  marked.reserve(text.size() + text.size() / 4 + 64);
  LineMarker marker{quoted_path};
  int64_t line = 0;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    end = end == std::string_view::npos ? text.size() : end + 1;
    marker.before_line(marked, map.record(++line));
    marked.append(text.substr(from, end - from));
    from = end;
  }
  return marked;
}

std::string kalvo_stop_message(int64_t record, int32_t code) {
  std::string number = std::to_string(record);
  // Record 7 gets five blanks in front, 123456 fills the field, and 1234567 becomes six asterisks.
  number = number.size() > 6 ? std::string(6, '*') : std::string(6 - number.size(), ' ') + number;
  return "Line" + number +
         (code == 2000 ? " truncated when synonyms are being applied."
                       : " truncated when substituting EOL.");
}

}  // namespace kalvo
