/*
 * Runs one of the two programs as a function call, with descriptors 0 to 2 pointed at the caller's
 * files meanwhile. The redirection comes first, the program runs only if it succeeded, and leaving
 * its scope restores the descriptors before the status is returned. A Stop thrown by either
 * program ends here as an exit status. Descriptors and console state belong to the whole process,
 * so runs must not overlap.
 */
#include "web/run_in_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "check/run_check.h"
#include "driver/program_run.h"
#include "io/command_line.h"
#include "io/console.h"
#include "io/stop.h"

namespace kalvo::web {
namespace {

constexpr int kStreamTrouble = 125;

// Standard input, output and error pointed at the run's files for the run's lifetime, and
// set back afterwards with whatever the streams' FILEs hold written out and their error
// flags cleared, so that a full output of one run does not fail the next.
class StreamRedirection {
 public:
  explicit StreamRedirection(const RunStreams& streams) {
    // Text still buffered belongs to the old files and must leave before the descriptors change.
    std::fflush(stdout);
    std::fflush(stderr);
    const int files[3] = {
        ::open(streams.input.c_str(), O_RDONLY | O_CLOEXEC),
        ::open(streams.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666),
        ::open(streams.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    ok_ = files[0] >= 0 && files[1] >= 0 && files[2] >= 0;
    // Each descriptor is saved before it is replaced. If a step fails at 1, descriptor 2 stays
    // untouched with saved_ at -1, and the destructor puts back what was saved. The opened files
    // are closed either way, as the duplicates keep them open.
    for (int fd = 0; fd < 3; ++fd) {
      saved_[fd] = ok_ ? ::dup(fd) : -1;
      if (ok_ && (saved_[fd] < 0 || ::dup2(files[fd], fd) < 0)) ok_ = false;
      if (files[fd] >= 0) ::close(files[fd]);
    }
    clear_errors();
  }
  StreamRedirection(const StreamRedirection&) = delete;
  StreamRedirection& operator=(const StreamRedirection&) = delete;
  ~StreamRedirection() {
    // Flushing after the restore would send the run's last text to the process's own streams.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) {
      if (saved_[fd] < 0) continue;
      ::dup2(saved_[fd], fd);
      ::close(saved_[fd]);
    }
    clear_errors();
  }
  bool ok() const { return ok_; }

 private:
  static void clear_errors() {
    std::clearerr(stdin);
    std::clearerr(stdout);
    std::clearerr(stderr);
  }
  int saved_[3] = {-1, -1, -1};
  bool ok_ = false;
};

int run_kalvo(const std::vector<std::string>& arguments) {
  // Holds pointers into `arguments`, which must outlive the run; {"prog"} gives a count of 2.
  std::vector<const char*> argv = {"kalvo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  set_arguments(static_cast<int>(argv.size()), argv.data());
  console_state() = {1, false};
  try {
    run_program();
  } catch (const Stop& stop) {
    return stop.exit_status;
  }
}

int run_kalvo_check(const std::vector<std::string>& arguments, bool terminal) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  try {
    return run_check(views, terminal, stdin, stdout, stderr);
  } catch (const Stop& stop) {
    return stop.exit_status;
  }
}

}  // namespace

int run_in_process(Program program, const std::vector<std::string>& arguments,
                   const RunStreams& streams) {
  int status = kStreamTrouble;
  {
    const StreamRedirection redirection(streams);
    if (redirection.ok()) {
      status = program == Program::kalvo ? run_kalvo(arguments)
                                         : run_kalvo_check(arguments, streams.terminal);
    }
  }
  console_state() = {1, false};
  return status;
}

}  // namespace kalvo::web
