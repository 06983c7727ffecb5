// End-to-end cases, run against the built binary. Each folder below the cases folder is
// one case:
//
//   args              the arguments, one per line (an empty file: no argument at all)
//   input/            the working folder before the run (optional)
//   stdin             the bytes of standard input (optional; else it is /dev/null)
//   setup             optional lines, applied to the working folder before the run:
//                       stdout /dev/full      standard output to that file
//                       stdout terminal       standard output a pseudo-terminal in raw
//                                             mode
//                       fsize BYTES           a file-size limit, with SIGXFSZ ignored so
//                                             that writes fail instead
//                       link FILE NAME        NAME made a hard link to FILE (a symbolic
//                                             link is simply kept in input/)
//                       chmod MODE FILE       FILE given the octal MODE; the run then goes
//                                             without the power to override file
//                                             permissions, so the mode counts for root too
//                       watch FILE            the run must raise no IN_MODIFY and no
//                                             IN_CLOSE_WRITE on FILE (inotify)
//                       work-uri WORD         WORD in expected/console stands for the
//                                             working folder as a file URI, without a
//                                             trailing '/' (file:///tmp/.../work; under
//                                             wine file:///Z:/tmp/.../work), which
//                                             changes from run to run
//   expected/console  the exact bytes of standard output
//   expected/status   the exit status
//   expected/stderr   the exact bytes of standard error (absent: it must be empty)
//   expected/output/  files that the run creates or changes; afterwards the working
//                     folder must hold exactly input/ with these laid over it, and every
//                     other file must keep its modification time
//   skip              optional lines "RUNNER: reason": the case is skipped, with that
//                     reason, when the file name of KALVO_RUNNER's first word begins with
//                     RUNNER ("wine" covers wine and wine64). For cases that rest on a
//                     mechanism the runner's platform lacks; never for the plain binary.
//                     "kalvo-web" lines are read by tests/web/cases_test.js, which runs
//                     the cases through the WebAssembly module.
//
// KALVO_BINARY names another binary to test (an installed or packaged one); KALVO_RUNNER
// (blank-separated words) is put in front of it, for instance "wine". The same cases
// format serves kalvo-check's cases: built with KALVO_E2E_PROGRAM "kalvo-check", the
// override is KALVO_CHECK_BINARY.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <linux/capability.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "case_files.h"

namespace {

namespace fs = std::filesystem;

using kalvo_case_files::read_file;
using kalvo_case_files::skip_reason;
using kalvo_case_files::split_lines;
using kalvo_case_files::words;

// Bytes made visible: CR, LF, TAB, NUL and other control bytes spelled out, a new line
// of the listing after every LF.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r':
        out += "<CR>";
        break;
      case '\n':
        out += "<LF>\n";
        break;
      case '\t':
        out += "<TAB>";
        break;
      case '\0':
        out += "<NUL>";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%02X>", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string describe_difference(const std::string& what, const std::string& expected,
                                const std::string& actual) {
  const auto mismatch =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const size_t at = static_cast<size_t>(mismatch.first - expected.begin());
  // Long outputs are shown around the first difference only.
  const size_t from = at > 300 ? at - 300 : 0;
  auto window = [&](const std::string& bytes) {
    std::string shown = visible(bytes.substr(std::min(from, bytes.size()), 600));
    if (from > 0) shown = "[... " + std::to_string(from) + " bytes ...]" + shown;
    if (bytes.size() > from + 600) shown += "[... more ...]";
    return shown;
  };
  std::ostringstream out;
  out << what << " differs at byte " << at << " (expected " << expected.size() << " bytes, got "
      << actual.size() << ")\n--- expected\n"
      << window(expected) << "\n--- actual\n"
      << window(actual) << "\n";
  return out.str();
}

// Every file below `root`, by relative path; folders as a marker so that empty ones count.
// The path is taken as it stands: resolving it would list a symbolic link under the name
// of the file it points to.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (entry.is_symlink()) {
      tree[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else {
      tree[relative] = entry.is_directory() ? std::string("<folder>") : read_file(entry.path());
    }
  }
  return tree;
}

#ifndef KALVO_E2E_PROGRAM
#define KALVO_E2E_PROGRAM "kalvo"
#define KALVO_E2E_OVERRIDE "KALVO_BINARY"
#endif

std::string binary_under_test() {
  if (const char* override_binary = std::getenv(KALVO_E2E_OVERRIDE)) return override_binary;
  if (const char* built = std::getenv("KALVO_BUILT_BINARY")) return built;
  // Run by hand: the binary is built beside this test.
  return (fs::read_symlink("/proc/self/exe").parent_path() / KALVO_E2E_PROGRAM).string();
}

// What a case's setup file asks for.
struct CaseSetup {
  std::string stdout_file;
  rlim_t file_size_limit = RLIM_INFINITY;
  std::vector<std::pair<std::string, std::string>> hard_links;  // file, new name
  std::vector<std::pair<fs::perms, std::string>> modes;
  std::vector<std::string> watched;
  std::string work_uri_word;
};

// The working folder as a file URI, as the binary under test names it: wine shows the
// root of the file system as drive Z:.
std::string work_uri(const fs::path& work) {
  const char* runner = std::getenv("KALVO_RUNNER");
  const std::vector<std::string> runner_words = words(runner != nullptr ? runner : "");
  const bool wine =
      !runner_words.empty() && fs::path(runner_words[0]).filename().string().rfind("wine", 0) == 0;
  // The current folder as the run reads it, symbolic links resolved.
  return (wine ? "file:///Z:" : "file://") + fs::canonical(work).generic_string();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

CaseSetup read_setup(const fs::path& case_dir) {
  CaseSetup setup;
  for (const std::string& line : split_lines(read_file(case_dir / "setup"))) {
    const std::vector<std::string> w = words(line);
    const std::string keyword = w.empty() ? "" : w[0];
    if (keyword == "stdout" && w.size() == 2) {
      setup.stdout_file = w[1];
    } else if (keyword == "fsize" && w.size() == 2) {
      setup.file_size_limit = std::stoull(w[1]);
    } else if (keyword == "link" && w.size() == 3) {
      setup.hard_links.emplace_back(w[1], w[2]);
    } else if (keyword == "chmod" && w.size() == 3) {
      setup.modes.emplace_back(static_cast<fs::perms>(std::stoul(w[1], nullptr, 8)), w[2]);
    } else if (keyword == "watch" && w.size() == 2) {
      setup.watched.push_back(w[1]);
    } else if (keyword == "work-uri" && w.size() == 2) {
      setup.work_uri_word = w[1];
    } else {
      ADD_FAILURE() << "setup line not understood: " << line;
    }
  }
  return setup;
}

// A time long past, given to every file of the working folder before the run, so that a
// write within the same clock tick as the copy still shows as a change.
const fs::file_time_type kUntouched =
    fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);

// The modification time of every regular file below `root` (not of symbolic links: the
// files they name are listed themselves).
std::map<std::string, fs::file_time_type> modification_times(const fs::path& root) {
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    times[entry.path().lexically_relative(root).generic_string()] = entry.last_write_time();
  }
  return times;
}

// inotify watches on the files a case names; what the run did to them, read afterwards.
class WriteWatch {
 public:
  WriteWatch(const fs::path& work, const std::vector<std::string>& files) {
    if (files.empty()) return;
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0) {
      ADD_FAILURE() << "inotify_init1: " << std::strerror(errno);
      return;
    }
    for (const std::string& file : files) {
      const int wd = inotify_add_watch(fd_, (work / file).c_str(), IN_MODIFY | IN_CLOSE_WRITE);
      if (wd < 0) {
        ADD_FAILURE() << "inotify_add_watch " << file << ": " << std::strerror(errno);
      } else {
        names_[wd] = file;
      }
    }
  }
  ~WriteWatch() {
    if (fd_ >= 0) close(fd_);
  }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // Every write event since the watches were set, as "file: EVENT" lines.
  std::string events() const {
    std::string found;
    if (fd_ < 0) return found;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const auto name = names_.find(event->wd);
        const std::string file = name != names_.end() ? name->second : "?";
        if (event->mask & IN_MODIFY) found += file + ": IN_MODIFY\n";
        if (event->mask & IN_CLOSE_WRITE) found += file + ": IN_CLOSE_WRITE\n";
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return found;
  }

 private:
  int fd_ = -1;
  std::map<int, std::string> names_;
};

// In the child before exec: no power to read or write past a file's mode, kept across
// exec by taking it out of the bounding set. Without that power to begin with there is
// nothing to take, and the calls fail harmlessly.
void drop_permission_override() {
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Whether drop_permission_override leaves the run without that power: it has none to begin
// with (not root), or it may take it out of the bounding set (CAP_SETPCAP).
bool permission_override_can_be_dropped() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & (1u << CAP_SETPCAP)) != 0;
}

struct RunResult {
  int status = -1;
  std::string console;
  std::string error;
};

// Runs the binary in `work`. Standard output and standard error come back through
// pipes, which a file-size limit does not touch.
RunResult run_case(const fs::path& work, const std::vector<std::string>& args,
                   const CaseSetup& setup, const fs::path& stdin_file) {
  std::vector<std::string> command;
  if (const char* runner = std::getenv("KALVO_RUNNER")) command = words(runner);
  command.push_back(fs::absolute(binary_under_test()).string());
  command.insert(command.end(), args.begin(), args.end());

  std::string stdout_file = setup.stdout_file;
  const rlim_t file_size_limit = setup.file_size_limit;

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  // A terminal on standard output: the child gets the pseudo-terminal's other end, raw,
  // so that its bytes come through as written.
  int terminal = -1;
  if (stdout_file == "terminal") {
    stdout_file.clear();
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return {};
    }
    close(out_pipe[0]);
    out_pipe[0] = terminal;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(125);
    const int in = open(stdin_file.empty() ? "/dev/null" : stdin_file.c_str(), O_RDONLY);
    int out = stdout_file.empty() ? out_pipe[1] : open(stdout_file.c_str(), O_WRONLY);
    if (terminal >= 0) {
      out = open(ptsname(terminal), O_RDWR | O_NOCTTY);
      termios mode;
      if (out < 0 || tcgetattr(out, &mode) != 0) _exit(125);
      cfmakeraw(&mode);
      if (tcsetattr(out, TCSANOW, &mode) != 0) _exit(125);
    }
    if (in < 0 || out < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (file_size_limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!setup.modes.empty()) drop_permission_override();
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.console, &result.error};
  int open_pipes = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (open_pipes > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the run did not end within 60 seconds";
      break;
    }
    if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // A pseudo-terminal tells that the child has closed it with EIO.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else {
    ADD_FAILURE() << "the run ended by signal " << WTERMSIG(wait_status);
  }
  return result;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(KALVO_E2E_CASES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, Case) {
  const fs::path case_dir = fs::path(KALVO_E2E_CASES) / GetParam();
  if (const std::string reason = skip_reason(case_dir); !reason.empty()) GTEST_SKIP() << reason;
  const CaseSetup setup = read_setup(case_dir);
  if (!setup.modes.empty() && !permission_override_can_be_dropped()) {
    GTEST_SKIP() << "root without CAP_SETPCAP: the run would keep the power to override file modes";
  }
  const fs::path scratch =
      fs::temp_directory_path() / ("kalvo-e2e-" + std::to_string(getpid()) + "-" + GetParam());
  const fs::path work = scratch / "work";
  fs::remove_all(scratch);
  fs::create_directories(work);
  if (fs::exists(case_dir / "input")) {
    fs::copy(case_dir / "input", work,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  for (const auto& [path, time] : modification_times(work)) {
    fs::last_write_time(work / path, kUntouched);
  }
  for (const auto& [file, name] : setup.hard_links) fs::create_hard_link(work / file, work / name);
  for (const auto& [mode, file] : setup.modes) fs::permissions(work / file, mode);
  const auto before = snapshot(work);
  const auto times_before = modification_times(work);

  ASSERT_TRUE(fs::exists(case_dir / "args")) << "a case needs an args file";
  const fs::path stdin_file =
      fs::exists(case_dir / "stdin") ? fs::absolute(case_dir / "stdin") : fs::path();
  const WriteWatch watch(work, setup.watched);
  RunResult result = run_case(work, split_lines(read_file(case_dir / "args")), setup, stdin_file);
  if (!setup.work_uri_word.empty())
    replace_all(result.console, work_uri(work), setup.work_uri_word);
  const std::string write_events = watch.events();
  EXPECT_TRUE(write_events.empty()) << "write events on watched files:\n" << write_events;

  const std::string expected_status = read_file(case_dir / "expected" / "status");
  EXPECT_EQ(result.status, std::atoi(expected_status.c_str())) << "exit status";

  const std::string expected_console = read_file(case_dir / "expected" / "console");
  if (fs::exists(case_dir / "expected" / "console")) {
    EXPECT_TRUE(result.console == expected_console)
        << describe_difference("console", expected_console, result.console);
  }
  const std::string expected_error = read_file(case_dir / "expected" / "stderr");
  EXPECT_TRUE(result.error == expected_error)
      << describe_difference("standard error", expected_error, result.error);

  auto expected_tree = before;
  const auto expected_changes = snapshot(case_dir / "expected" / "output");
  for (const auto& [path, bytes] : expected_changes) expected_tree[path] = bytes;
  const auto actual_tree = snapshot(work);
  for (const auto& [path, bytes] : expected_tree) {
    const auto found = actual_tree.find(path);
    if (found == actual_tree.end()) {
      ADD_FAILURE() << "missing after the run: " << path;
    } else if (found->second != bytes) {
      ADD_FAILURE() << describe_difference(path, bytes, found->second);
    }
  }
  for (const auto& [path, bytes] : actual_tree) {
    if (expected_tree.count(path) == 0) {
      ADD_FAILURE() << "not expected after the run: " << path << "\n" << visible(bytes);
    }
  }
  const auto times_after = modification_times(work);
  for (const auto& [path, time] : times_before) {
    const auto after = times_after.find(path);
    if (expected_changes.count(path) == 0 && after != times_after.end() && after->second != time) {
      ADD_FAILURE() << "modification time changed: " << path;
    }
  }
  if (!HasFailure()) fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()), [](const auto& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
});

}  // namespace
