#pragma once

#include <cstdint>
#include <string_view>

#include "line.h"

namespace kalvo {

// Splits a definition line /target/synonym/ (the delimiter is whatever stands in column
// 1) into the two slots. Returns 0 when accepted; 2 or 3 when the second or third
// delimiter is missing; 11 or 12 when the target or synonym is empty; 20 when either
// holds only blanks and NULs.
int32_t parse_definition(const Line& line, Line& target, Line& synonym);

// Why a definition line was rejected, as kalvo words it ("2-d delimiter not found");
// empty for a code the parser never returns.
std::string_view rejection_reason(int32_t code);

}  // namespace kalvo
