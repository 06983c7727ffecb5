#pragma once

#include <cstdint>

#include "line.h"

namespace kalvo {

// The base name's length: the argument up to the first ".kvx" (at least 1 column), or
// its trimmed length when it holds none.
int32_t derive_base_name(const Line& argument);

}  // namespace kalvo
