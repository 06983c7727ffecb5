// Go to definition from a .kvx document: from an occurrence that a synonym replaces to
// the line of the synonym file that defines it.
#pragma once

#include <cstdint>

#include "check/check_synonym_file.h"
#include "lsp/features/substitutions.h"

namespace kalvo::lsp {

// The line of the synonym file (from 1) that defines the entry replacing the occurrence
// at input column `column` of record `record`, or 0 where no synonym replaces the text.
int64_t definition_line_at(const DocumentSubstitutions& substitutions, const SynonymFile& synonyms,
                           int64_t record, int32_t column);

}  // namespace kalvo::lsp
