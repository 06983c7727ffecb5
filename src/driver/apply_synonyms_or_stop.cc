#include "driver/apply_synonyms_or_stop.h"

#include <algorithm>
#include <cstring>

#include "io/console.h"
#include "io/stop.h"

namespace kalvo {
namespace {

[[noreturn]] void stop_truncated(int64_t line_number) {
  write_console_formatted(
      {lit("0Line"), iw(line_number, 6), lit(" truncated when synonyms are being applied.")});
  stop_with_code(2000, "2000");
}

}  // namespace

int32_t apply_synonyms_or_stop(Line& line, int32_t length, const SynonymTable& table,
                               const SynonymIndex& index, int64_t line_number) {
  const int32_t result = apply_synonyms(line, length, table, index);
  if (result == kSynonymsOverflow) stop_truncated(line_number);
  return result;
}

const SynonymIndex& index_of_table(const SynonymTable& table) {
  // The index of the table that the last call was for, made again only when this table
  // differs from a copy of that one: callers change a table between calls, but most calls
  // are for the same one again, and comparing its entries costs far less than indexing
  // them. Static, as an index and a table are too large for the stack.
  static SynonymIndex index;
  static SynonymTable indexed;
  static bool made = false;
  const auto entries = static_cast<size_t>(std::clamp(table.count, int32_t{0}, kMaxSynonyms));
  if (!made || table.count != indexed.count ||
      std::memcmp(table.entries.data(), indexed.entries.data(), entries * sizeof(Synonym)) != 0) {
    indexed.count = table.count;
    std::copy_n(table.entries.begin(), entries, indexed.entries.begin());
    index_synonyms(indexed, index);
    made = true;
  }
  return index;
}

void apply_synonyms_or_stop(Line& line, const SynonymTable& table, int64_t line_number) {
  apply_synonyms_or_stop(line, trimmed_length(line), table, index_of_table(table), line_number);
}

}  // namespace kalvo
