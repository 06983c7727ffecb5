#pragma once

#include <cstdint>

#include "line.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// Applies every entry of the table to the line, in table order. Stops the run with code
// 2000 when a substitution would pass column 255.
void apply_synonyms(Line& line, const SynonymTable& table, int64_t line_number);

}  // namespace kalvo
