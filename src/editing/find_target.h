#pragma once

#include <cstdint>

#include "line.h"

namespace kalvo {

// The column, at or after `start`, where the next occurrence of the target's text
// begins, or 0. After a partial match fails the search goes on behind the failing
// column, so an occurrence that begins inside a failed partial match is not found.
int32_t find_target(const Line& line, const Line& target, int32_t start);

// The same with the trimmed_length of the line and of the target known to the caller.
int32_t find_target(const Line& line, int32_t length, const Line& target, int32_t target_length,
                    int32_t start);

// The same for a caller that knows that no occurrence begins behind column `last_column`:
// the search ends there instead of at the end of the text.
int32_t find_target(const Line& line, int32_t length, const Line& target, int32_t target_length,
                    int32_t start, int32_t last_column);

}  // namespace kalvo
