#include "driver/apply_synonyms_or_stop.h"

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

void apply_synonyms_or_stop(Line& line, const SynonymTable& table, int64_t line_number) {
  // Static, as the index of a whole table is too large for the stack.
  static SynonymIndex index;
  index_synonyms(table, index);
  apply_synonyms_or_stop(line, trimmed_length(line), table, index, line_number);
}

}  // namespace kalvo
