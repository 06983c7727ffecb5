/*
 * Compares two readings of a synonym file and gives the entries whose synonym alone changed, or
 * nothing when more may differ. Entry sets are bits in 64-bit words: entry k is bit k % 64 of word
 * k / 64, so entry 66 is bit 2 of word 1.
 */
#include "lsp/session/synonym_change.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace kalvo::lsp {
namespace {

std::string_view record_text(const SynonymState& state, size_t record) {
  const std::vector<size_t>& starts = state.lines.record_starts;
  const size_t begin = starts[record];
  const size_t end = record + 1 < starts.size() ? starts[record + 1] : state.text.size();
  return std::string_view(state.text).substr(begin, end - begin);
}

}  // namespace

std::optional<TableFacts::EntrySet> changed_synonyms(const SynonymState& before,
                                                     const SynonymState& after) {
  // Equal counts, here and for the records below, let the loops index both readings with the
  // bounds of `before`.
  if (!before.problem.empty() || !after.problem.empty() || before.path != after.path ||
      before.uri != after.uri || before.table.count != after.table.count) {
    return std::nullopt;
  }
  const SynonymSource& was = before.file.source;
  const SynonymSource& is = after.file.source;
  if (was.line_of_entry != is.line_of_entry ||
      was.synonym_column_of_entry != is.synonym_column_of_entry ||
      was.target_shared != is.target_shared ||
      before.lines.record_starts.size() != after.lines.record_starts.size()) {
    return std::nullopt;
  }
  // Entry lines count from 1 and records from 0, hence the extra element and the `record + 1`
  // below.
  std::vector<bool> defines(before.lines.record_starts.size() + 1, false);
  for (const int64_t line : was.line_of_entry) {
    if (line >= 1 && static_cast<size_t>(line) < defines.size()) {
      defines[static_cast<size_t>(line)] = true;
    }
  }
  for (size_t record = 0; record < before.lines.record_starts.size(); ++record) {
    if (!defines[record + 1] && record_text(before, record) != record_text(after, record)) {
      return std::nullopt;
    }
  }
  TableFacts::EntrySet changed{};
  for (int32_t k = 0; k < before.table.count; ++k) {
    const Synonym& a = before.table.entries[static_cast<size_t>(k)];
    const Synonym& b = after.table.entries[static_cast<size_t>(k)];
    if (line_text(a.target) != line_text(b.target)) return std::nullopt;
    if (line_text(a.synonym) != line_text(b.synonym)) {
      changed[static_cast<size_t>(k / 64)] |= uint64_t{1} << (k % 64);
    }
  }
  return changed;
}

int32_t first_entry(const TableFacts::EntrySet& set) {
  for (size_t w = 0; w < set.size(); ++w) {
    // An empty word must be skipped: countr_zero gives 64 for it, which would name an entry of the
    // next word.
    if (set[w] != 0) return static_cast<int32_t>(w * 64) + std::countr_zero(set[w]);
  }
  return kMaxSynonyms;
}

TableFacts::EntrySet entries_from(int32_t first) {
  TableFacts::EntrySet set{};
  for (size_t w = 0; w < set.size(); ++w) {
    const auto low = static_cast<int32_t>(w * 64);
    const int32_t from = std::max(first, low);
    const int32_t end = std::min(kMaxSynonyms, low + 64);
    // Also keeps the shift by `from - low` below 64.
    if (from >= end) continue;
    // Shifting by 64 is undefined, so a full word is its own case. For `first` 70, word 1 loses
    // its bits 0 to 5.
    const uint64_t below_end = end - low == 64 ? ~uint64_t{0} : (uint64_t{1} << (end - low)) - 1;
    set[w] = below_end & ~((uint64_t{1} << (from - low)) - 1);
  }
  return set;
}

}  // namespace kalvo::lsp
