// kalvo-lsp: the language server of the .kvx dialect, over standard input and output.
//
// Usage: kalvo-lsp [--stdio]
//
// Exit status:
//   0  exit after shutdown
//   1  exit without shutdown, or the end of the input without exit
//   2  bad usage
#include <csignal>
#include <string_view>
#include <vector>

#include "io/binary_streams.h"
#include "lsp/stdio_loop.h"

int main(int argc, char** argv) {
  // Messages keep their bytes.
  kalvo::set_binary_standard_streams();
#ifndef _WIN32
  // A client gone away shows as a failed write, which ends the run, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return kalvo::lsp::run_server(arguments);
}
