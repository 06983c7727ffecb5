/*
 * Keeps, for each column of a line, the input column and the entry it came from while synonyms are
 * substituted. learn_table turns the synonym table into a filter of character pairs; start resets
 * the state for a line, substituted updates it after each replacement, and finish handles the
 * entries still left. An entry's passed-over occurrences are searched for only when a later entry
 * substitutes or the line ends, since until then it may still be at work.
 */
#include "check/line_origins.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace kalvo {
namespace {

// Six low bits of each character make a key below 4096: 'A' and 'B' give 1 << 6 | 2, or 66.
// Different pairs can share a key ('0' and 'p' both give 48), which only adds candidates that the
// text search in look_for_skipped rejects.
uint16_t pair_key(char a, char b) {
  return static_cast<uint16_t>((static_cast<unsigned char>(a) & 63) << 6 |
                               (static_cast<unsigned char>(b) & 63));
}

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

bool is_letter_or_digit(char c) { return is_name_character(c) && c != '_' && c != '$'; }

// The origins of a line that no substitution changed: each column is its own.
constexpr std::array<ColumnOrigin, kLineWidth> kInputOrigins = [] {
  std::array<ColumnOrigin, kLineWidth> origins{};
  for (size_t k = 0; k < origins.size(); ++k) origins[k] = {static_cast<int16_t>(k + 1), -1};
  return origins;
}();

}  // namespace

void learn_table(const SynonymTable& table, TableFacts& facts) {
  facts.count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  for (int32_t j = 0; j < facts.count; ++j) {
    const Line& target = table.entries[static_cast<size_t>(j)].target;
    const int32_t t = trimmed_length(target);
    const auto k = static_cast<size_t>(j);
    facts.target_length[k] = t;
    facts.first_pair[k] = t >= 2 ? pair_key(target[0], target[1]) : 0;
    facts.last_pair[k] =
        t >= 2 ? pair_key(target[static_cast<size_t>(t - 2)], target[static_cast<size_t>(t - 1)])
               : 0;
    facts.identity[k] = is_identity(table.entries[k]);
  }
  facts.pair_slot = {};
  facts.first_of_slot = {};
  facts.last_of_slot = {};
  int32_t slots = 0;
  // A pair gets its slot on first use, and one that starts a target and ends another has a single
  // slot. An entry adds two at most, so 2 * kMaxSynonyms rows and the empty row 0 suffice.
  auto slot_of = [&](uint16_t key) {
    if (facts.pair_slot[key] == 0) facts.pair_slot[key] = static_cast<uint8_t>(++slots);
    return facts.pair_slot[key];
  };
  for (int32_t j = 0; j < facts.count; ++j) {
    const auto k = static_cast<size_t>(j);
    if (facts.target_length[k] < 2 || facts.identity[k]) continue;
    const uint64_t bit = uint64_t{1} << (j % 64);
    facts.first_of_slot[slot_of(facts.first_pair[k])][k / 64] |= bit;
    facts.last_of_slot[slot_of(facts.last_pair[k])][k / 64] |= bit;
  }
}

LineOrigins::LineOrigins(const SynonymTable& table, const TableFacts& facts, bool find_skipped,
                         bool find_inside)
    : table_(table), facts_(facts), find_skipped_(find_skipped), find_inside_(find_inside) {
  edits.reserve(kLineWidth);
}

void LineOrigins::start(const Line& line, int32_t length) {
  // Only the address is kept: substituted reads the changed text through it, so the substitutions
  // have to be made in this same object.
  line_ = &line;
  length_ = length;
  changed_ = false;
  overflowed = false;
  next_entry_ = 0;
  skipped.clear();
  inside.clear();
  edits.clear();
  found = {};
  if (find_skipped_ && facts_.count > 0) {
    first_seen_ = {};
    last_seen_ = {};
    add_pairs(line, 0, length - 1);
    before_ = line;
  }
}

// The sets only grow within a line, so a pair that a later edit destroys stays recorded and costs
// at most a fruitless search.
void LineOrigins::add_pairs(const Line& line, int32_t from, int32_t to) {
  // Pairs of columns from..to (counted from 0), each with the one behind it.
  for (int32_t k = std::max(from, 0); k + 1 <= to; ++k) {
    const uint16_t key = pair_key(line[static_cast<size_t>(k)], line[static_cast<size_t>(k + 1)]);
    // Slot 0's sets are empty: no branch, which a line dense with targets would mispredict.
    const uint8_t slot = facts_.pair_slot[key];
    for (size_t w = 0; w < first_seen_.size(); ++w) {
      first_seen_[w] |= facts_.first_of_slot[slot][w];
      last_seen_[w] |= facts_.last_of_slot[slot][w];
    }
  }
}

void LineOrigins::substituted(int32_t entry, int32_t column, int32_t target_length,
                              int32_t synonym_length) {
  found[static_cast<size_t>(entry / 64)] |= uint64_t{1} << (entry % 64);
  if (facts_.identity[static_cast<size_t>(entry)]) {
    // The line is as it was: its columns keep their origins.
    ++uses[static_cast<size_t>(entry)];
    return;
  }
  // The line already holds the synonym here, while before_, origins_ and length_ still describe
  // the text in front of this substitution. The search below needs those three in step, so it runs
  // ahead of their updates.
  const Line& line = *line_;
  if (find_skipped_ && entry > next_entry_) {
    // The entries before this one are done with the line as the last substitution left it.
    look_for_skipped(entry, before_, length_);
  }
  if (find_skipped_) next_entry_ = entry;
  if (!changed_) {
    origins_ = kInputOrigins;
    changed_ = true;
  }
  const auto at = static_cast<size_t>(column - 1);
  // Read before the move can overwrite it. With length 20, column 5, a target of 3 and a synonym
  // of 5, the 13 origins from index 7 move to index 9, indexes 4 to 8 take this column, and the
  // length becomes 22.
  const ColumnOrigin occurrence = origins_[at];
  const int32_t tail = length_ - (column - 1 + target_length);
  std::memmove(&origins_[at + static_cast<size_t>(synonym_length)],
               &origins_[at + static_cast<size_t>(target_length)],
               static_cast<size_t>(std::max(tail, 0)) * sizeof(ColumnOrigin));
  for (int32_t k = 0; k < synonym_length; ++k) {
    origins_[at + static_cast<size_t>(k)] = {occurrence.column, static_cast<int16_t>(entry)};
  }
  length_ = length_ - target_length + synonym_length;
  ++uses[static_cast<size_t>(entry)];
  edits.push_back({static_cast<int16_t>(entry), occurrence.column,
                   static_cast<int16_t>(synonym_length - target_length)});

  if (find_inside_) {
    const Line& target = table_.entries[static_cast<size_t>(entry)].target;
    // The neighbours are not part of the replacement, so they can be read from the changed line.
    // Replacing AB in CAB counts as inside a name because of the C.
    const bool before =
        is_letter_or_digit(target[0]) && column > 1 && is_name_character(line[at - 1]);
    const auto behind = at + static_cast<size_t>(synonym_length);
    const bool after = is_letter_or_digit(target[static_cast<size_t>(target_length - 1)]) &&
                       static_cast<int32_t>(behind) < length_ && is_name_character(line[behind]);
    if (before || after) inside.push_back({entry, occurrence.column});
  }
  if (find_skipped_) {
    // Only pairs that touch the insert can be new. The range takes in both neighbours, so an empty
    // synonym still records the pair that closes up over the gap.
    add_pairs(line, static_cast<int32_t>(at) - 1, static_cast<int32_t>(at) + synonym_length);
    before_ = line;
  }
}

void LineOrigins::would_overflow(int32_t entry, int32_t column) {
  overflowed = true;
  overflow = {entry, origin(column).column};
  ++uses[static_cast<size_t>(entry)];
  found[static_cast<size_t>(entry / 64)] |= uint64_t{1} << (entry % 64);
}

void LineOrigins::finish(const Line& line) {
  if (find_skipped_) look_for_skipped(facts_.count, line, length_);
}

void LineOrigins::look_for_skipped(int32_t before_entry, const Line& line, int32_t length) {
  const std::string_view text(line.data(), static_cast<size_t>(length));
  // The entries from next_entry_ to before_entry whose first and last pairs the line
  // has held (which leaves out identities and targets shorter than two characters).
  for (int32_t w = next_entry_ / 64; w * 64 < before_entry; ++w) {
    const auto word = static_cast<size_t>(w);
    uint64_t candidates = first_seen_[word] & last_seen_[word];
    // The masks cut the word to the range: from 70 to before 75, word 1 keeps bits 6 to 10. The
    // conditions also keep the shifts below 64, as a shift by 64 is undefined.
    if (next_entry_ > w * 64) candidates &= ~uint64_t{0} << (next_entry_ - w * 64);
    if (before_entry < (w + 1) * 64) candidates &= (uint64_t{1} << (before_entry - w * 64)) - 1;
    for (; candidates != 0; candidates &= candidates - 1) {
      const int32_t j = w * 64 + std::countr_zero(candidates);
      const auto k = static_cast<size_t>(j);
      const int32_t t = facts_.target_length[k];
      if (t > length) continue;
      // Every occurrence that no text of this entry's own takes part in was passed over:
      // the search only ever resumes behind its own inserts or behind a failed comparison.
      const std::string_view target(table_.entries[k].target.data(), static_cast<size_t>(t));
      // Stepping by one column also tries overlapping occurrences. A single column that this entry
      // inserted rules an occurrence out, and the first one left is reported alone.
      for (size_t at = text.find(target); at != std::string_view::npos;
           at = text.find(target, at + 1)) {
        bool own = false;
        for (size_t c = at; c < at + static_cast<size_t>(t) && !own; ++c) {
          own = origin(static_cast<int32_t>(c + 1)).entry == j;
        }
        if (!own) {
          skipped.push_back({j, origin(static_cast<int32_t>(at + 1)).column});
          break;
        }
      }
    }
  }
  next_entry_ = before_entry;
}

}  // namespace kalvo
