// kalvo-check: finds where kalvo's output of a .kvx source will not mean what the source
// seems to say, running the very steps kalvo runs. It writes nothing but its report, and
// creates or changes no file but the baseline that --write-baseline names.
//
// Usage: kalvo-check [OPTION]... NAME...
//        kalvo-check [--synonyms FILE] --translate NAME
//        kalvo-check [--synonyms FILE] --line-markers NAME [--marker-path PATH]
//   NAME            an input file (prog.kvx) or a base name as kalvo takes it (prog);
//                   several are checked in one run
//   --synonyms FILE the synonym file (default kalvo.syn; an empty table when it is missing)
//   --line-length=N|none
//                   the compiler's fixed-form line length (default 72)
//   -WNAME, -Wno-NAME, -Wall
//                   switch one check on or off, or all of them on
//   --format=gcc|sarif
//                   FILE:LINE:COLUMN: SEVERITY: MESSAGE [-WNAME] a line (default; with
//                   the source line and a caret when standard output is a terminal), or
//                   one SARIF 2.1.0 log
//   --translate NAME
//                   copies compiler messages from standard input to standard output with
//                   NAME.for:LINE[:COLUMN] turned into the NAME.kvx line (and column)
//   --line-markers NAME [--marker-path PATH]
//                   writes kalvo's output of NAME.kvx with line markers (# N "NAME.kvx",
//                   or PATH) wherever the compiler would count to another line; the
//                   exit status is then kalvo's (0, or that of the stop kalvo would make)
//   --baseline FILE, --write-baseline FILE
//                   leave out the findings recorded in FILE, or record them there
//   --no-rc         read no .kalvo-checkrc (else the options of the one that holds for
//                   the files named come first, the command line's behind them; never
//                   for --translate and --line-markers, which repeat kalvo's run)
//   --names-are-files
//                   each NAME is the file to check as it is named (prog.f77), for builds
//                   that run kalvo on a copy of it
//   --help, --version
//
// Exit status:
//   0  nothing found
//   1  at least one finding
//   2  a named file could not be read (reported on standard error; the others are still
//      checked)
//   3  bad usage
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string_view>
#include <vector>

#include "check/run_check.h"
#include "io/binary_streams.h"
#include "io/stop.h"

int main(int argc, char** argv) {
  // Reports and messages keep their bytes.
  kalvo::set_binary_standard_streams();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    return kalvo::run_check(arguments, isatty(1) != 0, stdin, stdout, stderr);
  } catch (const kalvo::Stop& stop) {
    // Only a broken invariant inside the shared code stops this way.
    return stop.exit_status;
  }
}
