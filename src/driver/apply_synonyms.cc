#include "driver/apply_synonyms.h"

#include <algorithm>

#include "editing/find_target.h"
#include "editing/substitute_synonym.h"
#include "io/console.h"
#include "io/stop.h"

namespace kalvo {

void apply_synonyms(Line& line, const SynonymTable& table, int64_t line_number) {
  const int32_t count = std::clamp(table.count, int32_t{0}, kMaxSynonyms);
  // Each entry sees the line as the entries before it left it.
  for (int32_t j = 0; j < count; ++j) {
    const Synonym& entry = table.entries[static_cast<size_t>(j)];
    // The search goes on behind each inserted synonym, so an entry whose synonym holds its
    // own target still comes to an end.
    int32_t column = 1;
    for (;;) {
      column = find_target(line, entry.target, column);
      if (column == 0) break;
      column = substitute_synonym(line, entry.target, entry.synonym, column);
      if (column < 0) {
        write_console_formatted(
            {lit("0Line"), iw(line_number, 6), lit(" truncated when synonyms are being applied.")});
        stop_with_code(2000, "2000");
      }
      if (column == 0) break;
    }
  }
}

}  // namespace kalvo
