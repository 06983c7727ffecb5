// The lines of the .for text that kalvo writes of a .kvx document, looked up by line and
// by the record they came from.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/check_input.h"

namespace kalvo::lsp {

// Output line `line` (from 1 to output.map.lines()) without its CR LF.
std::string_view output_line(const KalvoOutput& output, int64_t line);

// The output lines [first, end) that came from input record `record`; empty when kalvo
// writes nothing of it.
struct OutputLines {
  int64_t first = 0;
  int64_t end = 0;
};
OutputLines output_lines_of(const KalvoOutput& output, int64_t record);

}  // namespace kalvo::lsp
