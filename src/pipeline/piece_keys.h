// The keys by which the synonym index knows the pieces of targets and the columns of a
// line: the index and the first pass over a line must make them the same way.
#pragma once

#include <cstdint>

// Where the bucket filter can run: the processor is asked once, when a table is indexed.
#if defined(__x86_64__) || defined(__i386__)
#define KALVO_SCAN_AVX2 1
#endif

namespace kalvo {

// The key of two characters: the low six bits of each.
inline uint32_t pair_key(char first, char second) {
  return ((static_cast<unsigned char>(first) & 63u) << 6) |
         (static_cast<unsigned char>(second) & 63u);
}

// The key of three characters: the 12 bits of the first two and six of the third, mixed
// by two multiplications in 16 bits so that the keys of names spread over all 4096; the
// line's keys are made the same way eight at a time.
inline constexpr uint16_t kMixFirst = 0x9E37;
inline constexpr uint16_t kMixThird = 0x79B9;
inline uint32_t triple_key(char first, char second, char third) {
  const auto mixed = static_cast<uint16_t>(
      static_cast<uint16_t>(pair_key(first, second) * kMixFirst) ^
      static_cast<uint16_t>((static_cast<unsigned char>(third) & 63u) * kMixThird));
  return mixed >> 4;
}

}  // namespace kalvo
