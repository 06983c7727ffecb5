#pragma once

#include <cstdint>

#include "line.h"

namespace kalvo {

// Replaces the target's length of columns from `column` on by the synonym's text.
// Returns the column behind the inserted text; 0 when the occurrence ended the line and
// began after column 1; -1, the line unchanged, when the result would pass column 255.
int32_t substitute_synonym(Line& line, const Line& target, const Line& synonym, int32_t column);

// The same with the trimmed_length of the line, the target and the synonym known to the
// caller. Unless the result is -1, the line's trimmed_length afterwards is
// length - target_length + synonym_length (for a synonym of at least one character).
int32_t substitute_synonym(Line& line, int32_t length, const Line& target, int32_t target_length,
                           const Line& synonym, int32_t synonym_length, int32_t column);

}  // namespace kalvo
