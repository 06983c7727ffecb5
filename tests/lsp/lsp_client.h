// Running the built kalvo-lsp for the tests: its binary, the messages sent to it as one
// file on standard input, and the framed messages it writes read back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../e2e/case_files.h"

namespace kalvo_lsp_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using kalvo_case_files::read_file;
using kalvo_case_files::skip_reason;
using kalvo_case_files::split_lines;
using kalvo_case_files::words;

// Binary mode keeps CR and LF bytes as they are, and the stream's destructor flushes and closes
// the file, so the content can be read back as soon as this returns.
inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again: "a" to "aa" turns "aa" into "aaaa". `from` must not be empty, since an empty
  // string matches at every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Bytes as a diff shows them: control bytes and bytes outside ASCII escaped.
inline std::string visible(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // Plain char may be signed; without this step byte 0xE9 could turn negative and print as
    // \xffffffe9 instead of \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      // The escape is followed by a real line break, so the listing keeps the line structure of
      // the bytes.
      text += "\\n\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

// The messages of the server's output; a framing fault is a problem.
inline std::vector<Json> read_messages(const std::string& output, std::string& problem) {
  // Parsing stops at the first fault and returns the messages read so far. `problem` is written
  // only on a fault, so the caller passes it in empty and tests it afterwards.
  std::vector<Json> messages;
  size_t at = 0;
  constexpr std::string_view kHeader = "Content-Length: ";
  while (at < output.size()) {
    if (output.compare(at, kHeader.size(), kHeader) != 0) {
      problem = "no Content-Length header at byte " + std::to_string(at);
      return messages;
    }
    const size_t digits = at + kHeader.size();
    const size_t end = output.find("\r\n\r\n", digits);
    if (end == std::string::npos) {
      problem = "a header without its end at byte " + std::to_string(at);
      return messages;
    }
    const std::string number = output.substr(digits, end - digits);
    // Everything up to the blank line must be digits, so a second header field behind the length
    // is refused too, and std::stoull never meets text it cannot parse.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      problem = "a bad Content-Length '" + visible(number) + "'";
      return messages;
    }
    const size_t length = std::stoull(number);
    // For "Content-Length: 2", the blank line and "{}", digits is 16, end 17, body 21, and the
    // next message starts at 23.
    const size_t body = end + 4;
    if (body + length > output.size()) {
      problem = "a body cut short at byte " + std::to_string(body);
      return messages;
    }
    try {
      messages.push_back(Json::parse(output.substr(body, length)));
    } catch (const Json::exception& error) {
      problem = std::string("a body that is not JSON: ") + error.what();
      return messages;
    }
    at = body + length;
  }
  return messages;
}

inline std::string binary_under_test() {
  // The first variable that is set wins; without either, the binary is looked for beside the
  // test's own executable, whatever the current folder is.
  if (const char* override_binary = std::getenv("KALVO_LSP_BINARY")) return override_binary;
  if (const char* built = std::getenv("KALVO_BUILT_BINARY")) return built;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "kalvo-lsp").string();
}

struct RunResult {
  // Stays -1 when the run ends by a signal, so it matches no real exit status.
  int status = -1;
  std::string output;
  std::string error;
};

// Whether a run with `no_override` goes without the power to override file modes: it has
// none to begin with (not root), or may take it out of the bounding set (CAP_SETPCAP).
inline bool permission_override_can_be_dropped() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & (1u << CAP_SETPCAP)) != 0;
}

// `no_override`: the run goes without the power to read or write past a file's mode (taken
// out of the bounding set before exec), so that a mode counts for root too.
inline RunResult run(const fs::path& work, const fs::path& scratch,
                     const std::vector<std::string>& args, const std::string& input,
                     bool no_override = false) {
  std::vector<std::string> command;
  if (const char* runner = std::getenv("KALVO_RUNNER")) command = words(runner);
  command.push_back(fs::absolute(binary_under_test()).string());
  command.insert(command.end(), args.begin(), args.end());
  const fs::path in = scratch / "stdin";
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  write_file(in, input);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(125);
    if (no_override) {
      prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
      prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
    const int in_fd = open(in.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(125);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  RunResult result;
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      ADD_FAILURE() << "the run did not end within 60 seconds";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    ADD_FAILURE() << "the run ended by signal " << WTERMSIG(wait_status);
  }
  result.output = read_file(out);
  result.error = read_file(err);
  return result;
}

// The file: URI of an absolute path, every byte but letters, digits and -._~/ encoded.
inline std::string file_uri(const fs::path& path) {
  std::string uri = "file://";
  for (const char c : path.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      uri += hex;
    }
  }
  return uri;
}

// One message framed as the server reads it.
inline std::string framed(const Json& message) {
  const std::string body = message.dump();
  // The length counts the bytes of the UTF-8 body, not its characters: an "é" adds 2.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The case folders below `cases`, sorted, as test parameters.
inline std::vector<std::string> case_names(const fs::path& cases) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cases)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

// A case folder's name as GoogleTest takes it in a test name.
inline std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // GoogleTest needs unique names, so two folders must not differ in punctuation alone: "a-b" and
  // "a.b" both become "a_b".
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

}  // namespace kalvo_lsp_test
