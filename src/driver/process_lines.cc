#include "driver/process_lines.h"

#include <cstdint>

#include "io/console.h"
#include "io/stop.h"
#include "line.h"

namespace kalvo {
namespace {

Line g_line;

// "+" and 26 blanks: covers the progress line's text.
void write_erase_record() { write_console_formatted({lit("+             "), nx(10), lit("   ")}); }

}  // namespace

void process_lines(RecordFile& input, RecordFile& output, std::string_view base_name,
                   const SynonymTable& table) {
  (void)table;
  int64_t line_number = 0;
  for (;;) {
    ++line_number;
    write_console_formatted({lit("+Reading line "), iw(line_number, 10), lit("...")});
    // read_record sets every column: the record's data, then blanks.
    const IoStatus status = read_record(input, g_line);
    if (status < 0) {
      write_erase_record();
      plain_stop();
    }
    if (status > 0) {
      write_console_list({"Error reading file ", base_name, ".kvx"});
      stop_with_code(902, "902");
    }

    if (g_line[0] == '*' && g_line[1] == ':') continue;

    if (write_record(output, g_line, trimmed_length(g_line)) != 0) {
      write_erase_record();
      write_console_list({"Error writing file ", base_name, ".for"});
      stop_with_code(903, "903");
    }
  }
}

}  // namespace kalvo
