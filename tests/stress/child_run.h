// Runs the kalvo binary as a child process under a chosen fault, and gives back what it
// showed and how it ended, for tests that must see the real system calls fail.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalvo::stress {

struct ChildSetup {
  std::string program;         // empty: binary_under_test()
  std::filesystem::path work;  // the current folder of the run
  std::vector<std::string> args{"prog"};
  std::string stdout_path;       // empty: a pipe read back into `console`
  uint64_t file_size_limit = 0;  // 0: none; else RLIMIT_FSIZE
  // With a limit: SIGXFSZ ignored, as a build system may leave it, or at its default, as a
  // shell leaves it.
  bool ignore_file_size_signal = true;
  bool console_closed = false;  // the reader of the pipe has gone before the run starts
  size_t console_tail = 0;      // 0: keep all of the console; else only its end
};

struct ChildResult {
  int status = -1;  // exit status; -1 when the child ended by a signal
  int signal = 0;
  std::string console;  // standard output (or its end), when it went to the pipe
  uint64_t console_bytes = 0;
  std::string error;  // standard error
  int64_t peak_rss_kib = 0;
};

// The binary under test: KALVO_BINARY from the environment, else the one built with the
// tests.
std::string binary_under_test();
// kalvo-check: KALVO_CHECK_BINARY from the environment, else the one built with the tests.
std::string check_binary_under_test();

ChildResult run_child(const ChildSetup& setup);

// A setup for a run in `work`, changed further by `adjust`.
template <typename Adjust>
ChildSetup setup_in(const std::filesystem::path& work, Adjust adjust) {
  ChildSetup setup;
  setup.work = work;
  adjust(setup);
  return setup;
}
inline ChildSetup setup_in(const std::filesystem::path& work) {
  return setup_in(work, [](ChildSetup&) {});
}

// Where two byte strings first differ and what stands there, escaped, for a failure
// message that stays short however long the strings are.
std::string difference(const std::string& expected, const std::string& actual);

// Helpers for the files of a run.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A file's bytes and modification time, to show that a run left it alone.
struct FileState {
  std::string bytes;
  int64_t mtime_ns = 0;
  bool operator==(const FileState&) const = default;
};
FileState file_state(const std::filesystem::path& path);
// Sets the modification time an hour back, so that any write would show.
void age(const std::filesystem::path& path);

// A fresh empty folder below the temporary folder, removed by the destructor.
class Scratch {
 public:
  explicit Scratch(const std::string& name);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kalvo::stress
