// kalvo's .for text with line markers (# N "prog.kvx") in front of the lines that a
// compiler would otherwise count to the wrong .kvx line, so that its messages, its debug
// line tables and coverage name the lines of the source the user edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/output_map.h"

namespace kalvo {

// `path` as the quoted file name of a marker: a backslash and a double quote get a
// backslash in front, as the compiler reads them. No marker can carry a CR or an LF, so
// a path holding one gives nothing.
std::optional<std::string> quote_marker_path(std::string_view path);

// The markers of kalvo's output as it goes out a line at a time.
struct LineMarker {
  std::string_view quoted_path;
  // The record that the compiler counts the next line to; none before the first marker.
  int64_t counted = 0;
  // Appends to `out` the marker that the next line, of input record `record` (0: none
  // known), needs: one when the compiler would count it to another record.
  void before_line(std::string& out, int64_t record);
};

// `text` (kalvo's .for text, CR LF lines) with a marker line `# N <quoted path>` and
// CR LF in front of the first line and of every line whose input record N is not the one
// that follows the record of the line before it: behind a dropped line and on each further
// line of a split one. `map` gives the record of every line of `text`. Removing the
// marker lines gives `text` again.
std::string add_line_markers(std::string_view text, const OutputMap& map,
                             std::string_view quoted_path);

// kalvo's console message for a stop at input record `record` with code 2000 or 2001:
// "Line", the record in 6 columns (asterisks when it does not fit), and the cause.
std::string kalvo_stop_message(int64_t record, int32_t code);

}  // namespace kalvo
