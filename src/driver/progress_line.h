#pragma once

#include <cstdint>

namespace kalvo {

// The formatted record "+Reading line ", line_number in 10 columns, "...", written before
// every read of the input so that the console shows the record being read.
void write_progress_line(int64_t line_number);

}  // namespace kalvo
