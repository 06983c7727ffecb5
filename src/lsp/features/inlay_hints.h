// Inlay hints in a .kvx document: behind each target that a synonym replaces, the text
// it becomes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/features/substitutions.h"

namespace kalvo::lsp {

struct InlayHint {
  int64_t record = 0;
  // The input column behind which the hint stands: the occurrence's last.
  int32_t column = 0;
  std::string label;
  friend bool operator==(const InlayHint&, const InlayHint&) = default;
};

// The hints of records `first` to `last` (both included).
std::vector<InlayHint> inlay_hints(const DocumentSubstitutions& substitutions, int64_t first,
                                   int64_t last);

}  // namespace kalvo::lsp
