// kalvo: preprocesses one FORTRAN 77 source in the .kvx dialect into a .for file.
//
// Usage: kalvo NAME[.kvx]
//   Reads synonyms from kalvo.syn in the current directory (if it exists), reads
//   NAME.kvx and writes NAME.for. Arguments after the first are ignored.
//
// Every run ends in one of these stops; the exit status is the stop code mod 256:
//   none   0    the whole input was processed
//   902    134  reading the input file failed
//   903    135  writing the output file failed
//   1000   232  reading kalvo.syn failed
//   1002   234  the output file cannot be opened (or is the input under another name)
//   1004   236  the input file cannot be opened (or the name is longer than 255)
//   2000   208  a line would pass column 255 while synonyms are applied
//   2001   209  no file name given, or a line would pass column 255 when split
//   2002   210  the file name is blank
//   5000   136  internal error
//   -      1    the standard output stream, or finishing a file, failed (reported on
//                standard error)
#include <csignal>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "driver/program_run.h"
#include "io/binary_streams.h"
#include "io/command_line.h"
#include "io/stop.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  // The console and the files carry the same bytes on every system.
  kalvo::set_binary_standard_streams();
#ifdef _WIN32
  // The arguments are split from the command line as it was typed, not as the C runtime
  // would split (or expand) it.
  kalvo::set_arguments_from_command_line(GetCommandLineA());
#else
  // A closed pipe on standard output, or a file grown to the size limit, must show up as a
  // failed write with its message and stop code, not kill the run before the files are
  // finished.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  kalvo::set_arguments(argc, argv);
#endif
  kalvo::end_stops_with_exit();
  try {
    kalvo::run_program();
  } catch (const kalvo::Stop& stop) {
    return stop.exit_status;
  }
}
