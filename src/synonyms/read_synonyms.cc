#include "synonyms/read_synonyms.h"

#include "io/internal_error.h"
#include "synonyms/parse_definition.h"

namespace kalvo {

IoStatus read_synonyms(RecordFile& file, SynonymTable& table, DefinitionListener* listener) {
  // Static: a definition line is read into it and its entry parsed from it, nothing more.
  static Line definition;
  table.count = 0;
  // Lines behind the last one read are never looked at.
  for (int32_t number = 1; number <= kMaxDefinitionLines; ++number) {
    const IoStatus status = read_record(file, definition);
    if (status < 0) break;
    if (status > 0) return status;
    DefinitionLine line{number, DefinitionLine::Kind::comment, 0, 0, definition};
    if (!is_definition_line(definition)) {
      line.kind =
          definition[0] == '*' ? DefinitionLine::Kind::comment : DefinitionLine::Kind::blank;
    } else {
      // A rejected line leaves the count alone, so the next definition takes its entry.
      Synonym& entry = table.entries[static_cast<size_t>(table.count)];
      const int32_t result = parse_definition(definition, entry.target, entry.synonym);
      if (result < 0) internal_error();
      if (result == 0) {
        line.kind = DefinitionLine::Kind::accepted;
        line.entry = table.count++;
      } else {
        line.kind = DefinitionLine::Kind::rejected;
        line.code = result;
      }
    }
    if (listener != nullptr) listener->definition_line(line);
  }
  return 0;
}

}  // namespace kalvo
