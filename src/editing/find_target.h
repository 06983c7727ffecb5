#pragma once

#include <algorithm>
#include <cstdint>

#include "editing/text_scan.h"
#include "line.h"

namespace kalvo {

// The column, at or after `start`, where the next occurrence of the target's text
// begins, or 0. After a partial match fails the search goes on behind the failing
// column, so an occurrence that begins inside a failed partial match is not found.
int32_t find_target(const Line& line, const Line& target, int32_t start);

// The same with the trimmed_length of the line and of the target known to the caller.
int32_t find_target(const Line& line, int32_t length, const Line& target, int32_t target_length,
                    int32_t start);

// The same for a caller that knows that no occurrence begins behind column `last_column`:
// the search ends there instead of at the end of the text. Inline, as apply_synonyms
// searches many times a line and a call would cost as much as most searches.
inline int32_t find_target(const Line& line, int32_t length, const Line& target,
                           int32_t target_length, int32_t start, int32_t last_column) {
  // The table never holds a blank target, and there is no column before column 1; neither
  // may make the search read outside the line.
  if (target_length == 0 || start < 1) return 0;

  const char* const text = line.data();
  const char first = target[0];
  // The last element at which an occurrence still fits: a candidate behind it would reach
  // past the end of the text, and so would every later one.
  const int32_t last = std::min(length - target_length, last_column - 1);
  int32_t from = start - 1;
#if defined(__SSE2__)
  if (target_length >= 3 && target_length <= scan::kLongestEnds &&
      scan::first_stands_alone(target, target_length)) {
    // A failed partial match of such a target holds its first character only where it
    // begins, so it passes over another place only when it fails right there: an
    // occurrence is found unless a first part of the target that the search tried stands
    // right in front of it. So the search may go from one whole occurrence to the next,
    // where the ends of the target stand, and look only at the columns in front of each;
    // where a first part of the target stands there, the columns are taken one by one.
    for (int32_t scan = from; scan <= last;) {
      const int32_t place = scan::find_ends(text, target, target_length, scan, last);
      if (place < 0) return 0;
      scan = place + 1;
      if (!scan::whole_at(text, target, target_length, place)) continue;
      if (!scan::first_part_in_front(text, target, std::max(from, place - target_length + 1),
                                     place)) {
        return place + 1;
      }
      break;
    }
  }
#endif
  while (from <= last) {
    int32_t at = -1;
#if defined(__SSE2__)
    if (target_length >= 2) {
      // Every occurrence begins with the target's first two characters, so the search may
      // go straight to the next place that holds them, as long as the columns passed over
      // would not have sent it past that place: an attempt in front of it fails on its
      // second column and resumes two columns on, which skips the place only when the
      // attempt stands right in front of it. There the columns are taken one by one.
      at = scan::find_pair(text, first, target[1], from, last);
      if (at < 0) return 0;
      if (at > from && text[at - 1] == first) at = scan::find_first(text, first, from, last);
    } else {
      at = scan::find_first(text, first, from, last);
    }
#else
    at = scan::find_first(text, first, from, last);
#endif
    if (at < 0) return 0;

    const int32_t matched = scan::matched_at(text, target, target_length, at);
    if (matched == target_length) return at + 1;

    // The search resumes behind the failing column, not at column + 1: the columns of the
    // failed partial match are never tried again as the start of an occurrence.
    from = at + matched + 1;
  }
  return 0;
}

}  // namespace kalvo
