/*
 * Runs a program in a child process with its standard output and error on pipes, reads both until
 * they close, and only then reaps the child for its exit status or signal and its peak memory. The
 * order matters: pipes before the fork, limits and redirections between fork and exec, the wait
 * after the last read. The remaining functions prepare and inspect the files of such a run and
 * word a mismatch between two byte strings.
 */
#include "child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kalvo::stress {

namespace fs = std::filesystem;

std::string binary_under_test() {
  if (const char* binary = std::getenv("KALVO_BINARY")) return binary;
  return KALVO_STRESS_BINARY;
}

std::string check_binary_under_test() {
  if (const char* binary = std::getenv("KALVO_CHECK_BINARY")) return binary;
  return KALVO_STRESS_CHECK_BINARY;
}

ChildResult run_child(const ChildSetup& setup) {
  // Made absolute before the fork, because the child changes to `work` first and a relative path
  // would be looked up there.
  const std::string binary =
      fs::absolute(setup.program.empty() ? binary_under_test() : setup.program).string();
  std::vector<std::string> words{binary};
  words.insert(words.end(), setup.args.begin(), setup.args.end());

  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies dup2 makes on 1 and
  // 2 do not inherit the flag.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Closed before the child starts, so that its first write already finds no reader;
  // closed after the fork, a busy machine could let the child write first.
  if (setup.console_closed) {
    close(out_pipe[0]);
    // poll skips a negative descriptor, so this slot stays silent.
    out_pipe[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves the stdio buffers copied from the parent unflushed. The parent sees 125 for a
    // failed setup and 127 for a failed exec as ordinary exit statuses.
    if (chdir(setup.work.c_str()) != 0) _exit(125);
    const int in = open("/dev/null", O_RDONLY);
    const int out = setup.stdout_path.empty()
                        ? out_pipe[1]
                        : open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err_pipe[1], 2);
    // Both the limit and an ignored signal survive execv.
    if (setup.file_size_limit != 0) {
      signal(SIGXFSZ, setup.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
      const rlimit limit{setup.file_size_limit, setup.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file and the loop below
  // would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ChildResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_pipes = setup.console_closed ? 1 : 2;
  std::vector<char> chunk(1 << 16);
  // Both pipes are drained together: a child blocked on one full pipe would never close the other.
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk.data(), chunk.size());
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      if (i == 1) {
        result.error.append(chunk.data(), static_cast<size_t>(got));
        continue;
      }
      result.console_bytes += static_cast<uint64_t>(got);
      result.console.append(chunk.data(), static_cast<size_t>(got));
      // Trimming waits for twice the tail, so small reads don't each move the text: with a tail of
      // 4096, 8193 bytes are cut to the last 4096. `console_bytes` still counts everything.
      if (setup.console_tail != 0 && result.console.size() > 2 * setup.console_tail) {
        result.console.erase(0, result.console.size() - setup.console_tail);
      }
    }
  }
  if (setup.console_tail != 0 && result.console.size() > setup.console_tail) {
    result.console.erase(0, result.console.size() - setup.console_tail);
  }
  int wait_status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; Linux reports ru_maxrss in KiB.
  wait4(pid, &wait_status, 0, &usage);
  result.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
  return result;
}

namespace {

std::string escaped(const std::string& bytes, size_t from, size_t n) {
  std::string out;
  for (size_t i = from; i < bytes.size() && i < from + n; ++i) {
    // Unsigned, so that byte 0xe9 prints as \xe9 and is not sign-extended.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// Shows 120 bytes starting up to 40 before the difference: at byte 100, bytes 60 to 179. If one
// string is a prefix of the other, the position is the shorter length.
std::string difference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at > 40 ? at - 40 : 0;
  return "first difference at byte " + std::to_string(at) + " (expected " +
         std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
         ")\n  expected: ..." + escaped(expected, from, 120) + "\n  actual:   ..." +
         escaped(actual, from, 120);
}

std::string read_file(const fs::path& path) {
  if (fs::is_directory(path)) return "<folder>";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

FileState file_state(const fs::path& path) {
  struct stat st {};
  // A file that cannot be examined gives the default state, empty with time 0, so two absent files
  // compare equal.
  if (stat(path.c_str(), &st) != 0) return {};
  return {read_file(path),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void age(const fs::path& path) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The process id keeps concurrent test processes apart; within one process, reusing a name empties
// the earlier folder.
Scratch::Scratch(const std::string& name)
    : path_(fs::temp_directory_path() / ("kalvo-stress-" + std::to_string(getpid()) + "-" + name)) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

Scratch::~Scratch() {
  // The overload with an error code reports failure without throwing, which would end the process
  // from a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace kalvo::stress
