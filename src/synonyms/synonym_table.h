// The synonyms of a run: filled once from kalvo.syn, read only afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "line.h"

namespace kalvo {

inline constexpr int32_t kMaxSynonyms = 100;

struct Synonym {
  Line target;
  Line synonym;
};

// Whether the synonym is the target itself, so that applying the entry changes nothing.
inline bool is_identity(const Synonym& entry) {
  return line_text(entry.target) == line_text(entry.synonym);
}

// entries[0, count) form the table, in the order of the accepted definition lines.
struct SynonymTable {
  int32_t count = 0;
  std::array<Synonym, kMaxSynonyms> entries;
};

// The run's one table, in static storage.
SynonymTable& synonym_table();

}  // namespace kalvo
