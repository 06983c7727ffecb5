/*
 * Turns a synonym file's line into an entry index, and an entry index into the input places where
 * that entry replaced text. Both are plain scans, and the places are appended to the caller's
 * vector.
 */
#include "lsp/features/references.h"

#include <algorithm>

namespace kalvo::lsp {

int32_t entry_defined_on(const SynonymFile& synonyms, int64_t line) {
  const auto& lines = synonyms.source.line_of_entry;
  const auto at = std::find(lines.begin(), lines.end(), line);
  return at == lines.end() ? -1 : static_cast<int32_t>(at - lines.begin());
}

void append_occurrences(const DocumentSubstitutions& substitutions, int32_t entry,
                        std::vector<Occurrence>& out) {
  for (int64_t record = 1; record <= substitutions.records(); ++record) {
    // The duplicate check and the sort start here, so what earlier records or the caller put in
    // stays untouched.
    const size_t begin = out.size();
    for (const Substitution* s = substitutions.begin(record); s != substitutions.end(record); ++s) {
      if (s->entry != entry) continue;
      const Occurrence occurrence{record, s->first, s->last};
      // With /A/BB/ and /B/C/, one A leads to two substitutions of the second entry at the same
      // columns; they count as one place.
      if (std::find(out.begin() + static_cast<ptrdiff_t>(begin), out.end(), occurrence) ==
          out.end()) {
        out.push_back(occurrence);
      }
    }
    std::sort(out.begin() + static_cast<ptrdiff_t>(begin), out.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.first < b.first; });
  }
}

}  // namespace kalvo::lsp
