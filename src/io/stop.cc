#include "io/stop.h"

#include <cstdio>
#include <cstring>

#include "io/console.h"
#include "io/record_file.h"

namespace kalvo {
namespace {

// Both stops end alike: the closing text, the files finished, one more line end. A file
// that cannot be written out turns the exit status into 1 (finish_files has reported it).
[[noreturn]] void end_run(std::string_view text, std::string_view digits, int exit_status) {
  const bool line_open = console_state().line_open;
  if (line_open) write_console_unchecked("\r\n");
  write_console_unchecked(text);
  write_console_unchecked(digits);
  write_console_unchecked("\r\n");
  const bool finished = finish_files();
  if (line_open) write_console_unchecked("\r\n");
  throw Stop{finished ? exit_status : 1};
}

}  // namespace

void plain_stop() { end_run("Stop - Program terminated.", "", 0); }

void stop_with_code(int32_t code, std::string_view digits) {
  end_run("Return code ", digits, static_cast<int>(static_cast<uint32_t>(code) & 0xFFu));
}

void stop_on_console_failure(int error_number) {
  std::fprintf(stderr, "kalvo: cannot write to standard output: %s\n", std::strerror(error_number));
  finish_files();
  throw Stop{1};
}

}  // namespace kalvo
