#pragma once

#include <cstdint>

#include "line.h"
#include "pipeline/apply_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// apply_synonyms as kalvo's run needs it: when a substitution would pass column 255 the
// run stops with code 2000, naming input record `line_number`. Otherwise returns the
// trimmed_length of the line afterwards.
int32_t apply_synonyms_or_stop(Line& line, int32_t length, const SynonymTable& table,
                               const SynonymIndex& index, int64_t line_number);

// The index of `table`, made where it is not the table of the call before (its entries
// compared, so that a table changed in place is indexed anew). Valid until the next call.
const SynonymIndex& index_of_table(const SynonymTable& table);

// The same for a table without its index: applies it with index_of_table.
void apply_synonyms_or_stop(Line& line, const SynonymTable& table, int64_t line_number);

}  // namespace kalvo
