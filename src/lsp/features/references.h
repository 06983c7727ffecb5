// References from a definition line of the synonym file: the occurrences in .kvx
// documents that its entry replaces.
#pragma once

#include <cstdint>
#include <vector>

#include "check/check_synonym_file.h"
#include "lsp/features/substitutions.h"

namespace kalvo::lsp {

// The entry (from 0) that line `line` (from 1) of the synonym file defines, or -1.
int32_t entry_defined_on(const SynonymFile& synonyms, int64_t line);

struct Occurrence {
  int64_t record = 0;
  // Input columns, both included.
  int32_t first = 0;
  int32_t last = 0;
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// Where `entry` replaces text in a document, in record and column order: its target in
// the input, and the occurrences whose inserted text it rewrites (at the columns the
// first of them stood in). The one that would pass column 255 counts too.
void append_occurrences(const DocumentSubstitutions& substitutions, int32_t entry,
                        std::vector<Occurrence>& out);

}  // namespace kalvo::lsp
