/*
 * Shorter forms of the search, each filling in arguments until the header's inline one runs.
 */
#include "editing/find_target.h"

namespace kalvo {

int32_t find_target(const Line& line, int32_t length, const Line& target, int32_t target_length,
                    int32_t start) {
  // With `length` as last column, the room the target needs is the only limit.
  return find_target(line, length, target, target_length, start, length);
}

int32_t find_target(const Line& line, const Line& target, int32_t start) {
  return find_target(line, trimmed_length(line), target, trimmed_length(target), start);
}

}  // namespace kalvo
