// kalvo and kalvo-check run inside a process that lives on after them (the WebAssembly
// module in a page, a worker or node), one run after another. Each run gets its standard
// streams from files named by the caller and its arguments as the command line would give
// them; the files it reads and writes are those of the current folder, as for the
// programs themselves. A run ends where the program would exit (a stop of kalvo comes
// back here as its exit status), and the next run finds nothing of the last one: the
// console, the open files and the standard streams are set back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::web {

enum class Program : uint8_t { kalvo, kalvo_check };

struct RunStreams {
  std::string input = "/dev/null";
  std::string output;
  std::string error;
  // Whether standard output counts as a terminal (kalvo-check then shows source lines).
  bool terminal = false;
};

// Runs `program` with `arguments` (the program's own name not among them) and returns its
// exit status; 125 when a stream cannot be opened (the run has not started).
int run_in_process(Program program, const std::vector<std::string>& arguments,
                   const RunStreams& streams);

}  // namespace kalvo::web
