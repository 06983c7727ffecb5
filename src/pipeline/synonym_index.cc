#include "pipeline/synonym_index.h"

#include <algorithm>
#include <string_view>

#include "pipeline/piece_keys.h"

namespace kalvo {
namespace {

using KeyGroups = SynonymIndex::KeyGroups;
constexpr uint8_t kBreaks = SynonymIndex::kBreaks;
constexpr uint8_t kMakes = SynonymIndex::kMakes;
constexpr uint8_t kHolds = SynonymIndex::kHolds;

// Entry j among the entries whose piece has `key` in `groups`; the number of the group.
uint8_t add_to_group(SynonymIndex& index, KeyGroups& groups,
                     std::array<uint16_t, kMaxSynonyms>& keys, int32_t& keys_count, uint32_t key,
                     int32_t j) {
  if (groups[key] == 0) {
    keys[static_cast<size_t>(keys_count++)] = static_cast<uint16_t>(key);
    groups[key] = static_cast<uint8_t>(++index.groups_count);
  }
  const uint8_t g = groups[key];
  (j < 64 ? index.low[g] : index.high[g]) |= uint64_t{1} << (j % 64);
  return g;
}

void clear(KeyGroups& groups, const std::array<uint16_t, kMaxSynonyms>& keys, int32_t& keys_count) {
  for (int32_t k = 0; k < keys_count; ++k) groups[keys[static_cast<size_t>(k)]] = 0;
  keys_count = 0;
}

// How common a character is in source lines, roughly: blanks and the marks of expressions
// most, then letters, then digits, anything else least.
int32_t commonness(char c) {
  if (c == ' ') return 4;
  if (c == '=' || c == '(' || c == ')' || c == ',' || c == '*' || c == '+' || c == '-' ||
      c == '/' || c == '.' || c == '\'') {
    return 3;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
  if (c >= '0' && c <= '9') return 1;
  return 0;
}

// For each character, the columns of a text that hold it, as bits: for texts of up to 32
// characters, so that the placements of another text against it are weighed all at once.
struct Columns {
  std::array<uint32_t, 256> of{};
  int32_t length = 0;
  explicit Columns(const Line& text, int32_t text_length) : length(text_length) {
    if (length > 32) return;
    for (int32_t k = 0; k < length; ++k) {
      of[static_cast<unsigned char>(text[static_cast<size_t>(k)])] |= uint32_t{1} << k;
    }
  }
};

// The placements of text b (b_length of 1 to 32 characters) against text a (`a`, of at
// most 32) that agree in every column they share: bit t for b beginning t - (b_length -
// 1) columns behind a's first, for every placement where the two share a column or touch
// (t from 0 to a.length + b_length - 2).
uint64_t agreeing_placements(const Columns& a, const Line& b, int32_t b_length) {
  const uint64_t outside = ~((uint64_t{1} << a.length) - 1);
  uint64_t agree = (uint64_t{1} << (a.length + b_length - 1)) - 1;
  for (int32_t q = 0; q < b_length; ++q) {
    // Column q of b stands in column t - (b_length - 1) + q of a: free outside a.
    const int32_t shift = b_length - 1 - q;
    const uint64_t same = a.of[static_cast<unsigned char>(b[static_cast<size_t>(q)])] | outside;
    agree &= (same << shift) | ((uint64_t{1} << shift) - 1);
  }
  return agree;
}

// Whether texts a and b, placed somewhere in one line, can hold a column of it in common:
// whether some placement of one against the other agrees in every column they share.
// Assumed for texts longer than 32 characters, where working it out costs more than the
// look around an insert that it spares.
bool may_share_a_column(const Columns& a, int32_t b_length, const Line& b) {
  if (a.length > 32 || b_length > 32) return true;
  // An empty text agrees with every placement of a text of two characters or more.
  if (a.length == 0 || b_length == 0) return a.length + b_length >= 2;
  return agreeing_placements(a, b, b_length) != 0;
}

// Whether text b (1 to 32 characters) stands whole inside text a, at most 32 long.
bool stands_inside(const Columns& a, const Line& b, int32_t b_length) {
  if (b_length > a.length) return false;
  const uint64_t inside = (uint64_t{1} << (a.length - b_length + 1)) - 1;
  return (agreeing_placements(a, b, b_length) >> (b_length - 1) & inside) != 0;
}

// The offset in the target of the piece of three characters that stands for it: the piece
// whose key the fewest targets hold, of those the one made of the least common characters,
// of those the last. `holders` counts for each key the targets that hold it.
int32_t choose_piece(const Synonym& entry, int32_t target_length,
                     const std::array<uint8_t, SynonymIndex::kKeys>& holders) {
  int32_t best = 0;
  int32_t best_holders = 0;
  int32_t best_commonness = 0;
  for (int32_t k = 0; k + 2 < target_length; ++k) {
    const char a = entry.target[static_cast<size_t>(k)];
    const char b = entry.target[static_cast<size_t>(k + 1)];
    const char c = entry.target[static_cast<size_t>(k + 2)];
    const int32_t n = holders[triple_key(a, b, c)];
    const int32_t common = commonness(a) + commonness(b) + commonness(c);
    if (k == 0 || n < best_holders || (n == best_holders && common <= best_commonness)) {
      best = k;
      best_holders = n;
      best_commonness = common;
    }
  }
  return best;
}

// The bucket filter's tables: the entries of two characters or more in the order of their
// pieces' characters, cut into 8 runs of nearly the same size, one a bucket.
void fill_buckets(const SynonymTable& table, const SynonymIndex& index) {
  // Each entry's piece as one number (a pair's third character as lower than any), its
  // entry in the low 7 bits: the sort compares plain numbers.
  static_assert(kMaxSynonyms <= 128);
  std::array<uint32_t, kMaxSynonyms> sorted{};
  int32_t n = 0;
  for (int32_t j = 0; j < index.count; ++j) {
    const auto k = static_cast<size_t>(j);
    if (index.target_length[k] < 2) continue;
    const Line& target = table.entries[k].target;
    const auto at = static_cast<size_t>(index.piece_offset[k]);
    const uint32_t third =
        index.target_length[k] == 2 ? 0 : 1u + static_cast<unsigned char>(target[at + 2]);
    const uint32_t piece = static_cast<uint32_t>(static_cast<unsigned char>(target[at])) << 17 |
                           static_cast<uint32_t>(static_cast<unsigned char>(target[at + 1])) << 9 |
                           third;
    sorted[static_cast<size_t>(n++)] = piece << 7 | static_cast<uint32_t>(j);
  }
  std::sort(sorted.begin(), sorted.begin() + n);
  std::array<uint8_t, kMaxSynonyms> order{};
  for (int32_t r = 0; r < n; ++r) {
    order[static_cast<size_t>(r)] = static_cast<uint8_t>(sorted[static_cast<size_t>(r)] & 127u);
  }
  index.buckets_filled = true;
  for (auto& table_of : index.bucket_low) table_of.fill(0);
  for (auto& table_of : index.bucket_high) table_of.fill(0);
  for (int32_t r = 0; r < n; ++r) {
    const auto k = static_cast<size_t>(order[static_cast<size_t>(r)]);
    const auto bit = static_cast<uint8_t>(1u << (r * 8 / n));
    const Line& target = table.entries[k].target;
    const auto at = static_cast<size_t>(index.piece_offset[k]);
    for (size_t p = 0; p < 3; ++p) {
      if (p == 2 && index.target_length[k] == 2) {
        for (size_t v = 0; v < 32; ++v) {
          index.bucket_low[p][v] |= bit;
          index.bucket_high[p][v] |= bit;
        }
        continue;
      }
      const auto c = static_cast<unsigned char>(target[at + p]);
      for (size_t half : {size_t{0}, size_t{16}}) {
        index.bucket_low[p][half + (c & 15u)] |= bit;
        index.bucket_high[p][half + (c >> 4)] |= bit;
      }
    }
  }
}

}  // namespace

void index_synonyms(const SynonymTable& table, SynonymIndex& index) {
  clear(index.triple_group, index.triple_keys, index.triple_keys_count);
  clear(index.pair_group, index.pair_keys, index.pair_keys_count);
  index.groups_count = 0;
  index.low = {};
  index.high = {};
  index.single = {};
  index.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  // How many targets hold each key of three characters, each target counted once; the
  // keys a target holds are marked with its number, so that a repeated piece is not
  // counted twice. Static, as the counts are too large for the stack, and left all zero
  // again at the end: only the keys of the targets are touched, so indexing a table costs
  // no more than its targets' length.
  static std::array<uint8_t, SynonymIndex::kKeys> holders{};
  static std::array<uint8_t, SynonymIndex::kKeys> marked_by{};
  auto for_each_key = [&](auto&& use) {
    for (int32_t j = 0; j < index.count; ++j) {
      const Synonym& entry = table.entries[static_cast<size_t>(j)];
      const int32_t target_length = index.target_length[static_cast<size_t>(j)];
      for (int32_t k = 0; k + 2 < target_length; ++k) {
        use(j, triple_key(entry.target[static_cast<size_t>(k)],
                          entry.target[static_cast<size_t>(k + 1)],
                          entry.target[static_cast<size_t>(k + 2)]));
      }
    }
  };
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    index.target_length[static_cast<size_t>(j)] = trimmed_length(entry.target);
    index.synonym_length[static_cast<size_t>(j)] = trimmed_length(entry.synonym);
  }
  for_each_key([&](int32_t j, uint32_t key) {
    if (marked_by[key] != j + 1) {
      marked_by[key] = static_cast<uint8_t>(j + 1);
      ++holders[key];
    }
  });
  for (int32_t j = 0; j < index.count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    const int32_t target_length = index.target_length[static_cast<size_t>(j)];
    const auto at = static_cast<size_t>(j);
    // A blank target is never found (the table holds none), so it needs no place.
    if (target_length == 1) {
      index.single[at / 64] |= uint64_t{1} << (j % 64);
    } else if (target_length == 2) {
      index.piece_offset[at] = 0;
      index.group_of[at] =
          add_to_group(index, index.pair_group, index.pair_keys, index.pair_keys_count,
                       pair_key(entry.target[0], entry.target[1]), j);
    } else if (target_length > 2) {
      const int32_t k = choose_piece(entry, target_length, holders);
      const auto piece = static_cast<size_t>(k);
      index.piece_offset[at] = k;
      index.group_of[at] = add_to_group(
          index, index.triple_group, index.triple_keys, index.triple_keys_count,
          triple_key(entry.target[piece], entry.target[piece + 1], entry.target[piece + 2]), j);
    }
  }
  index.longest_target = 0;
  index.furthest_piece = 0;
  for (int32_t j = 0; j < index.count; ++j) {
    const auto at = static_cast<size_t>(j);
    index.longest_target = std::max(index.longest_target, index.target_length[at]);
    if (index.target_length[at] >= 2) {
      index.furthest_piece = std::max(index.furthest_piece, index.piece_offset[at]);
    }
  }
  for (int32_t g = 1; g <= index.groups_count; ++g) {
    const auto k = static_cast<size_t>(g);
    const uint64_t low = index.low[k];
    const uint64_t high = index.high[k];
    const bool one = (low == 0) != (high == 0) && ((low & (low - 1)) | (high & (high - 1))) == 0;
    index.only_entry[k] = one ? static_cast<uint8_t>(1 + (low != 0 ? __builtin_ctzll(low)
                                                                   : 64 + __builtin_ctzll(high)))
                              : 0;
  }
  // The entries' reach is worked out at their first substitution.
  index.reach = {};
  index.target_pairs = {};
  for (int32_t j = 0; j < index.count; ++j) {
    const Line& target = table.entries[static_cast<size_t>(j)].target;
    for (int32_t k = 0; k + 1 < index.target_length[static_cast<size_t>(j)]; ++k) {
      const uint32_t key =
          pair_key(target[static_cast<size_t>(k)], target[static_cast<size_t>(k + 1)]);
      index.target_pairs[key / 64] |= uint64_t{1} << (key % 64);
    }
  }
  index.filter = SynonymIndex::Filter::keys;
  index.bucket_filter = SynonymIndex::Filter::keys;
#if defined(KALVO_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) {
    index.bucket_filter = SynonymIndex::Filter::avx2;
  } else if (__builtin_cpu_supports("ssse3")) {
    index.bucket_filter = SynonymIndex::Filter::ssse3;
  }
#endif
  // The bucket filter's tables are filled at its first use (fill_buckets_when_due).
  index.buckets_filled = false;
  index.lines_before_buckets =
      index.bucket_filter == SynonymIndex::Filter::keys ? 0 : std::max(index.count / 2, 1);
  for_each_key([&](int32_t, uint32_t key) {
    holders[key] = 0;
    marked_by[key] = 0;
  });
}

void fill_buckets_when_due(const SynonymTable& table, const SynonymIndex& index) {
  if (index.lines_before_buckets == 0 || --index.lines_before_buckets > 0) return;
  if (!index.buckets_filled) fill_buckets(table, index);
  index.filter = index.bucket_filter;
}

void use_filter(const SynonymTable& table, SynonymIndex& index, SynonymIndex::Filter filter) {
  if (filter != SynonymIndex::Filter::keys && !index.buckets_filled) fill_buckets(table, index);
  index.lines_before_buckets = 0;
  index.filter = filter;
}

uint8_t work_out_reach(const SynonymTable& table, const SynonymIndex& index, int32_t entry) {
  // What a substitution of the entry can do to the occurrences of the later ones on the
  // lists: break one that holds a column of its target, make one that holds a column of
  // its synonym.
  const auto at = static_cast<size_t>(entry);
  const Synonym& substituted = table.entries[at];
  const Columns target_columns(substituted.target, index.target_length[at]);
  const Columns synonym_columns(substituted.synonym, index.synonym_length[at]);
  const std::string_view synonym(substituted.synonym.data(),
                                 static_cast<size_t>(index.synonym_length[at]));
  uint8_t reach = index.synonym_length[at] == 0 ? kMakes : 0;
  for (int32_t e = entry + 1; e < index.count && reach != (kBreaks | kMakes | kHolds); ++e) {
    const auto k = static_cast<size_t>(e);
    const int32_t length = index.target_length[k];
    if (length < 2) continue;
    const Line& target = table.entries[k].target;
    if ((reach & kBreaks) == 0 && may_share_a_column(target_columns, length, target)) {
      reach |= kBreaks;
    }
    if ((reach & kMakes) == 0 && may_share_a_column(synonym_columns, length, target)) {
      reach |= kMakes;
    }
    if ((reach & kHolds) == 0 &&
        (synonym_columns.length <= 32 && length <= 32
             ? stands_inside(synonym_columns, target, length)
             : synonym.find(std::string_view(target.data(), static_cast<size_t>(length))) !=
                   std::string_view::npos)) {
      reach |= kHolds;
    }
  }
  index.reach[at] = reach | SynonymIndex::kKnown;
  return reach;
}

}  // namespace kalvo
