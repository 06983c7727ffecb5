#pragma once

#include <cstdint>

#include "line.h"
#include "pipeline/synonym_index.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// Told of every substitution that apply_synonyms makes, in the order it makes them, so
// that a caller can follow where each column of the edited line came from.
class SubstitutionObserver {
 public:
  // Entry `entry` (counted from 0) put its synonym in place of its target at `column`.
  virtual void substituted(int32_t entry, int32_t column, int32_t target_length,
                           int32_t synonym_length) = 0;
  // Entry `entry` found its target at `column`, but the synonym would push the line past
  // column 255; the line was left as the substitutions before made it.
  virtual void would_overflow(int32_t entry, int32_t column) = 0;

 protected:
  ~SubstitutionObserver() = default;
};

inline constexpr int32_t kSynonymsOverflow = -1;

// Applies every entry of the table to the line whose trimmed_length is `length`, in table
// order, with the index of the table. Returns the trimmed_length of the line afterwards, or
// kSynonymsOverflow when a substitution would pass column 255 (the line is then left as the
// substitutions before made it). Behind the returned length the line holds only blanks and
// NULs, as it did behind `length`: the substitutions write the columns up to the longest the
// line grows to on the way, and each one that shortens the line blanks the columns it gives
// up. It never stops the run; `observer` may be null.
int32_t apply_synonyms(Line& line, int32_t length, const SynonymTable& table,
                       const SynonymIndex& index, SubstitutionObserver* observer = nullptr);

}  // namespace kalvo
