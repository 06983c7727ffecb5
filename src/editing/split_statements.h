#pragma once

#include <array>
#include <cstdint>

#include "line.h"

namespace kalvo {

// Replaces every separator by the separator text, dropping one blank right behind it,
// and every break mark by the break text. Returns 0, or 1 when the new text had to be
// cut after column 255.
int32_t split_statements(Line& line, char separator, char break_mark,
                         const std::array<char, 3>& separator_text,
                         const std::array<char, 2>& break_text);

}  // namespace kalvo
