#include "synonyms/load_synonyms.h"

#include <string_view>

#include "io/console.h"
#include "io/internal_error.h"
#include "io/record_file.h"
#include "io/stop.h"
#include "synonyms/parse_definition.h"
#include "synonyms/read_synonyms.h"

namespace kalvo {
namespace {

// Open only while the loader runs; static for its block buffer.
RecordFile g_synonym_file;

// Shows each rejected line as it is read; the summary's carriage control remembers
// whether any was.
class RejectionReporter final : public DefinitionListener {
 public:
  void definition_line(const DefinitionLine& line) override {
    if (line.kind != DefinitionLine::Kind::rejected) return;
    const std::string_view reason = rejection_reason(line.code);
    // The parser has no other codes.
    if (reason.empty()) internal_error();
    summary_control = ' ';
    write_console_formatted(
        {lit(" Error in"), iw(line.number, 4), lit(" line of kalvo.syn: "), a(reason)});
  }

  // "+" lets the summary cover the loading line; after an error line it goes below instead.
  char summary_control = '+';
};

}  // namespace

void load_synonyms(SynonymTable& table) {
  table.count = 0;
  RejectionReporter reporter;
  write_console_formatted({lit(" Defining synonyms...")});

  // A synonym file that cannot be opened is no error: the run goes on without synonyms.
  if (open_existing(g_synonym_file, "kalvo.syn") == 0) {
    if (read_synonyms(g_synonym_file, table, &reporter) != 0) {
      write_console_list({"Error reading kalvo.syn"});
      stop_with_code(1000, "1000");
    }
    (void)close_file(g_synonym_file);
  }

  write_console_formatted(
      {aw(std::string_view(&reporter.summary_control, 1), 1),
       lit(table.count == 0 ? "No synonyms defined." : "Synonyms defined.   ")});
}

}  // namespace kalvo
