#include "driver/process_lines.h"

#include <array>
#include <cstdint>

#include "driver/apply_synonyms_or_stop.h"
#include "driver/progress_line.h"
#include "editing/split_statements.h"
#include "io/console.h"
#include "io/stop.h"
#include "line.h"

namespace kalvo {
namespace {

Line g_line;
SynonymIndex g_index;

// A statement separator becomes a line end and a tab; a break mark a bare line end.
constexpr char kSeparator = ';';
constexpr char kBreakMark = '%';
constexpr std::array<char, 3> kSeparatorText = {'\r', '\n', '\t'};
constexpr std::array<char, 2> kBreakText = {'\r', '\n'};

bool is_comment(char column_1) { return column_1 == '*' || column_1 == 'C' || column_1 == 'c'; }

// "+" and 26 blanks: covers the progress line's text.
void write_erase_record() { write_console_formatted({lit("+             "), nx(10), lit("   ")}); }

}  // namespace

void process_lines(RecordFile& input, RecordFile& output, std::string_view base_name,
                   const SynonymTable& table) {
  // The table no longer changes: what the search needs of it is worked out once.
  index_synonyms(table, g_index);
  int64_t line_number = 0;
  // Behind this column the line holds only blanks, so the next read blanks no more than
  // the columns up to it.
  int32_t filled = kLineWidth;
  for (;;) {
    ++line_number;
    write_progress_line(line_number);
    // Afterwards the line holds the record's data, then blanks: read_record blanks the
    // columns up to `filled` that the data does not reach.
    int32_t columns = 0;
    const IoStatus status = read_record(input, g_line, columns, filled);
    if (status < 0) {
      write_erase_record();
      plain_stop();
    }
    if (status > 0) {
      write_console_list({"Error reading file ", base_name, ".kvx"});
      stop_with_code(902, "902");
    }
    filled = columns;

    // Tested before the comment mark, which "*" also is.
    if (g_line[0] == '*' && g_line[1] == ':') continue;

    // The line's length is carried from step to step: each knows where its text ends.
    int32_t length = trimmed_length(g_line, columns);
    if (!is_comment(g_line[0])) {
      // Behind the substitutions' result the line holds only blanks and NULs: they write
      // the columns up to the longest the line grows to on the way, and each one that
      // shortens it blanks the columns it gives up. The split writes none behind its new
      // text, which is never shorter.
      if (g_index.count != 0)
        length = apply_synonyms_or_stop(g_line, length, table, g_index, line_number);
      if (split_statements(g_line, length, kSeparator, kBreakMark, kSeparatorText, kBreakText,
                           length) != 0) {
        write_console_formatted(
            {lit("0Line"), iw(line_number, 6), lit(" truncated when substituting EOL.")});
        stop_with_code(2001, "2001");
      }
      // The new text ends as the old one did, or with a line end or a tab: never with a
      // blank, so its columns are its trimmed length.
      if (length > filled) filled = length;
    }

    if (write_record(output, g_line, length) != 0) {
      write_erase_record();
      write_console_list({"Error writing file ", base_name, ".for"});
      stop_with_code(903, "903");
    }
  }
}

}  // namespace kalvo
