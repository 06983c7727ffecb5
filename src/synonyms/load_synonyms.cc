#include "synonyms/load_synonyms.h"

#include <string_view>

#include "io/console.h"
#include "io/internal_error.h"
#include "io/record_file.h"
#include "io/stop.h"
#include "synonyms/parse_definition.h"

namespace kalvo {
namespace {

// Every line read may become an entry, so the table can never overflow.
constexpr int32_t kMaxDefinitionLines = kMaxSynonyms;

// Open only while the loader runs; static for its block buffer.
RecordFile g_synonym_file;
Line g_definition;

void report_rejected(int32_t line_number, int32_t result) {
  switch (result) {
    case 2:
    case 3:
      // The code reads as the ordinal of the missing delimiter.
      write_console_formatted({lit(" Error in"), iw(line_number, 4), lit(" line of kalvo.syn:"),
                               iw(result, 2), lit("-d delimiter not found")});
      return;
    case 11:
      write_console_formatted(
          {lit(" Error in"), iw(line_number, 4), lit(" line of kalvo.syn: target not found")});
      return;
    case 12:
      write_console_formatted(
          {lit(" Error in"), iw(line_number, 4), lit(" line of kalvo.syn: synonym not found")});
      return;
    case 20:
      write_console_formatted({lit(" Error in"), iw(line_number, 4),
                               lit(" line of kalvo.syn: blank target or "), a("synonym")});
      return;
    default:
      // The parser has no other codes.
      internal_error();
  }
}

}  // namespace

void load_synonyms(SynonymTable& table) {
  table.count = 0;
  // "+" lets the summary cover the loading line; after an error line it goes below instead.
  char summary_control = '+';
  write_console_formatted({lit(" Defining synonyms...")});

  // A synonym file that cannot be opened is no error: the run goes on without synonyms.
  if (open_existing(g_synonym_file, "kalvo.syn") == 0) {
    // Lines behind the last one read are never looked at, and nothing tells of them.
    for (int32_t line_number = 1; line_number <= kMaxDefinitionLines; ++line_number) {
      const IoStatus status = read_record(g_synonym_file, g_definition);
      if (status < 0) break;
      if (status > 0) {
        write_console_list({"Error reading kalvo.syn"});
        stop_with_code(1000, "1000");
      }
      if (g_definition[0] == '*' || trimmed_length(g_definition) == 0) continue;

      // A rejected line leaves the count alone, so the next definition takes its entry.
      Synonym& entry = table.entries[static_cast<size_t>(table.count)];
      const int32_t result = parse_definition(g_definition, entry.target, entry.synonym);
      if (result < 0) internal_error();
      if (result == 0) {
        ++table.count;
        continue;
      }
      summary_control = ' ';
      report_rejected(line_number, result);
    }
    (void)close_file(g_synonym_file);
  }

  write_console_formatted(
      {aw(std::string_view(&summary_control, 1), 1),
       lit(table.count == 0 ? "No synonyms defined." : "Synonyms defined.   ")});
}

}  // namespace kalvo
