/*
 * Finds the substitution that covers the column and turns its entry number into a line through the
 * synonym file's source table.
 */
#include "lsp/features/definition.h"

namespace kalvo::lsp {

int64_t definition_line_at(const DocumentSubstitutions& substitutions, const SynonymFile& synonyms,
                           int64_t record, int32_t column) {
  const Substitution* at = substitution_at(substitutions, record, column);
  if (at == nullptr) return 0;
  return synonyms.source.line_of_entry[static_cast<size_t>(at->entry)];
}

}  // namespace kalvo::lsp
