// What an edit of a synonym file changed, where what was checked with the reading before
// can be kept for the most part.
#pragma once

#include <optional>

#include "check/line_origins.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

// The entries whose synonym alone differs between two readings of a synonym file, when
// nothing else can change a check made with it: both read without a problem, the same
// entries with the same targets on the same lines and columns, and every line that
// defines no entry as it was. None otherwise.
//
// An entry's target is then found in the same records as before, and so is that of every
// entry in front of it; only those behind it, and only in the records where it finds its
// target, may find theirs elsewhere now.
std::optional<TableFacts::EntrySet> changed_synonyms(const SynonymState& before,
                                                     const SynonymState& after);

inline bool holds(const TableFacts::EntrySet& set, int32_t entry) {
  return (set[static_cast<size_t>(entry / 64)] >> (entry % 64) & 1) != 0;
}

inline bool meet(const TableFacts::EntrySet& a, const TableFacts::EntrySet& b) {
  for (size_t w = 0; w < a.size(); ++w) {
    if ((a[w] & b[w]) != 0) return true;
  }
  return false;
}

// The first entry of a set that is not empty.
int32_t first_entry(const TableFacts::EntrySet& set);

// The entries from `first` on.
TableFacts::EntrySet entries_from(int32_t first);

}  // namespace kalvo::lsp
