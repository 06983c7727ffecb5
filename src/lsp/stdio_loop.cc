/*
 * Runs the language server over the process's standard streams. run_server deals with the
 * arguments first, then joins a StandardInput and a Session through serve, whose result is the
 * exit status. Standard output carries the session's bytes, while its text lines go to standard
 * error so that they cannot break into the protocol.
 */
#include "lsp/stdio_loop.h"

#include <cerrno>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "io/write_all.h"
#include "lsp/dispatcher.h"
#include "lsp/rpc/message_reader.h"

#ifndef KALVO_VERSION
#define KALVO_VERSION "unknown"
#endif

namespace kalvo::lsp {
namespace {

constexpr std::string_view kUsage =
    "Usage: kalvo-lsp [--stdio]\n"
    "The language server of the .kvx dialect: kalvo-check's findings on the unsaved text,\n"
    "what kalvo writes for a line, and the way between a synonym and its uses, for editors\n"
    "that speak the Language Server Protocol over standard input and output.\n"
    "\n"
    "  --stdio            standard input and output (the only way, and the default)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 on exit after shutdown, 1 on exit without shutdown or at the end of\n"
    "the input, 2 bad usage.\n";

class StandardInput final : public ByteSource {
 public:
  ptrdiff_t read(char* data, size_t size) override {
    for (;;) {
#ifdef _WIN32
      const int got = ::_read(0, data, static_cast<unsigned>(size));
#else
      const ssize_t got = ::read(0, data, size);
#endif
      // A signal that interrupts the read is neither the end of the input nor an error, so the
      // read is tried again.
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }
  bool ready() override {
#ifdef _WIN32
    return false;
#else
    pollfd descriptor{0, POLLIN, 0};
    // A timeout of 0 makes this a look that never waits. A closed pipe counts as ready too, since
    // a read then returns at once.
    return ::poll(&descriptor, 1, 0) > 0;
#endif
  }
};

void write_text(int fd, std::string_view text) { (void)write_all(fd, text.data(), text.size()); }

}  // namespace

int run_server(const std::vector<std::string_view>& arguments) {
  // Taken in order, and the first that is not --stdio decides: "--stdio --help" prints the usage,
  // while an unknown option before --help returns 2.
  for (const std::string_view argument : arguments) {
    if (argument == "--help") {
      write_text(1, kUsage);
      return 0;
    }
    if (argument == "--version") {
      write_text(1, "kalvo-lsp " KALVO_VERSION "\n");
      return 0;
    }
    if (argument != "--stdio") {
      write_text(2, "kalvo-lsp: unknown option '" + std::string(argument) +
                        "'\nTry 'kalvo-lsp --help' for more.\n");
      return 2;
    }
  }
  StandardInput input;
  Session session(
      [](std::string_view bytes) { return write_all(1, bytes.data(), bytes.size()) == 0; },
      [](std::string_view line) { write_text(2, line); });
  return serve(input, session);
}

}  // namespace kalvo::lsp
