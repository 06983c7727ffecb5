#include "lsp/features/inlay_hints.h"

#include <algorithm>

namespace kalvo::lsp {

std::vector<InlayHint> inlay_hints(const DocumentSubstitutions& substitutions, int64_t first,
                                   int64_t last) {
  std::vector<InlayHint> hints;
  first = std::max<int64_t>(first, 1);
  last = std::min(last, substitutions.records());
  for (int64_t record = first; record <= last; ++record) {
    const size_t begin = hints.size();
    for (const Substitution* s = substitutions.begin(record); s != substitutions.end(record); ++s) {
      // A line that would pass column 255 becomes nothing: kalvo stops there.
      if (!s->direct || s->becomes.empty()) continue;
      hints.push_back({record, s->last, "\u2192 " + s->becomes});
    }
    // In the order of the line, not of the table.
    std::sort(hints.begin() + static_cast<ptrdiff_t>(begin), hints.end(),
              [](const InlayHint& a, const InlayHint& b) { return a.column < b.column; });
  }
  return hints;
}

}  // namespace kalvo::lsp
