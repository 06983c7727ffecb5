#include "io/stop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/console.h"
#include "io/record_file.h"

namespace kalvo {
namespace {

bool g_stops_exit = false;

[[noreturn]] void leave(int exit_status) {
  if (g_stops_exit) std::exit(exit_status);
  throw Stop{exit_status};
}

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
  leave(finished ? exit_status : 1);
}

}  // namespace

void end_stops_with_exit() { g_stops_exit = true; }

void plain_stop() { end_run("Stop - Program terminated.", "", 0); }

void stop_with_code(int32_t code, std::string_view digits) {
  end_run("Return code ", digits, static_cast<int>(static_cast<uint32_t>(code) & 0xFFu));
}

void stop_on_console_failure(int error_number) {
  std::fprintf(stderr, "kalvo: cannot write to standard output: %s\n", std::strerror(error_number));
  finish_files();
  leave(1);
}

}  // namespace kalvo
