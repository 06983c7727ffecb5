// kalvo-lsp's protocol sessions, run against the built binary. Each folder below the cases
// folder is one case:
//
//   session   the messages, one a line, in the order they are sent and received:
//               -> {...}      a message sent, framed with Content-Length by the harness
//               => "..."      bytes sent as they are (a JSON string: \r, \n, \u0000 and the
//                             like), for broken framing
//               <- {...}      a message expected from the server, compared as JSON
//             A line that begins with a blank goes on with the message above it; lines
//             beginning with # and blank lines are passed over. ${root} stands for the
//             file: URI of the case's workspace folder, ${path} for its path, ${version}
//             for the version of the build, ${capabilities} for the server's capabilities
//             as tests/lsp/capabilities.json has them, ${capabilities-utf8} for the same
//             with UTF-8 positions.
//   files/    the workspace folder before the run (optional); afterwards it must be the
//             same, since the server writes no file
//   args      the arguments, one a line (optional)
//   status    the exit status (absent: 0)
//   stderr    the exact bytes of standard error, ${path} put in (absent: it must be empty)
//   stdout    the exact bytes of standard output, for runs that are no session (--help)
//   skip      lines "RUNNER: reason", as in the end-to-end cases
//
// The messages go to the server's standard input as one file, so that it sees them as a
// client that sent them all at once. Every message the server writes must be expected, in
// that order, each framed exactly "Content-Length: N\r\n\r\n".
//
// KALVO_LSP_BINARY names another binary to test; KALVO_RUNNER (blank-separated words) is
// put in front of it, for instance "wine".
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Bytes as a diff shows them: control bytes and bytes outside ASCII escaped.
std::string visible(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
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

struct Session {
  std::string input;
  std::vector<Json> expected;
  std::string problem;
};

// The session file with ${root} and ${path} put in.
Session read_session(const fs::path& file, const fs::path& root) {
  std::string text = read_file(file);
  std::string uri = "file://";
  for (const char c : root.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      uri += hex;
    }
  }
  text = replace_all(replace_all(text, "${root}", uri), "${path}", root.string());
  text = replace_all(text, "${version}", KALVO_VERSION);
  if (text.find("${capabilities") != std::string::npos) {
    Json capabilities = Json::parse(read_file(KALVO_LSP_CAPABILITIES));
    text = replace_all(text, "${capabilities}", capabilities.dump());
    capabilities["positionEncoding"] = "utf-8";
    text = replace_all(text, "${capabilities-utf8}", capabilities.dump());
  }

  // Lines joined into entries: the mark and the text behind it.
  std::vector<std::pair<std::string, std::string>> entries;
  int number = 0;
  for (const std::string& line : split_lines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == ' ' || line[0] == '\t') {
      if (entries.empty()) return {{}, {}, "line " + std::to_string(number) + ": nothing to go on"};
      entries.back().second += line;
      continue;
    }
    if (line.size() < 3 || line[2] != ' ' ||
        (line.compare(0, 2, "->") != 0 && line.compare(0, 2, "=>") != 0 &&
         line.compare(0, 2, "<-") != 0)) {
      return {{}, {}, "line " + std::to_string(number) + ": neither ->, => nor <-"};
    }
    entries.emplace_back(line.substr(0, 2), line.substr(3));
  }
  Session session;
  for (const auto& [mark, body] : entries) {
    Json value;
    try {
      value = Json::parse(body);
    } catch (const Json::exception& error) {
      session.problem = "not JSON: " + body + "\n" + error.what();
      return session;
    }
    if (mark == "->") {
      const std::string dumped = value.dump();
      session.input += "Content-Length: " + std::to_string(dumped.size()) + "\r\n\r\n" + dumped;
    } else if (mark == "=>") {
      if (!value.is_string()) {
        session.problem = "=> needs a JSON string: " + body;
        return session;
      }
      session.input += value.get<std::string>();
    } else {
      session.expected.push_back(std::move(value));
    }
  }
  return session;
}

// The messages of the server's output; a framing fault is a problem.
std::vector<Json> read_messages(const std::string& output, std::string& problem) {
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
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      problem = "a bad Content-Length '" + visible(number) + "'";
      return messages;
    }
    const size_t length = std::stoull(number);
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

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    tree[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<folder>");
  }
  return tree;
}

std::string binary_under_test() {
  if (const char* override_binary = std::getenv("KALVO_LSP_BINARY")) return override_binary;
  if (const char* built = std::getenv("KALVO_BUILT_BINARY")) return built;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "kalvo-lsp").string();
}

std::string skip_reason(const fs::path& case_dir) {
  const char* runner = std::getenv("KALVO_RUNNER");
  const std::vector<std::string> runner_words = words(runner != nullptr ? runner : "");
  if (runner_words.empty()) return {};
  const std::string runner_name = fs::path(runner_words[0]).filename().string();
  for (const std::string& line : split_lines(read_file(case_dir / "skip"))) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) continue;
    if (runner_name.compare(0, colon, line, 0, colon) == 0) {
      const size_t text = line.find_first_not_of(' ', colon + 1);
      return text == std::string::npos ? "no reason given" : line.substr(text);
    }
  }
  return {};
}

struct RunResult {
  int status = -1;
  std::string output;
  std::string error;
};

RunResult run(const fs::path& work, const fs::path& scratch, const std::vector<std::string>& args,
              const std::string& input) {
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

std::string listed(const std::vector<Json>& messages) {
  std::string text;
  for (const Json& message : messages) text += "  " + message.dump() + "\n";
  return text.empty() ? "  (none)\n" : text;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(KALVO_LSP_CASES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Protocol : public ::testing::TestWithParam<std::string> {};

TEST_P(Protocol, Session) {
  const fs::path case_dir = fs::path(KALVO_LSP_CASES) / GetParam();
  if (const std::string reason = skip_reason(case_dir); !reason.empty()) GTEST_SKIP() << reason;
  const fs::path scratch =
      fs::temp_directory_path() / ("kalvo-lsp-" + std::to_string(getpid()) + "-" + GetParam());
  const fs::path work = scratch / "work";
  fs::remove_all(scratch);
  fs::create_directories(work);
  if (fs::exists(case_dir / "files")) {
    fs::copy(case_dir / "files", work, fs::copy_options::recursive);
  }
  const auto before = snapshot(work);

  Session session;
  if (fs::exists(case_dir / "session")) {
    session = read_session(case_dir / "session", fs::canonical(work));
    ASSERT_TRUE(session.problem.empty()) << "session: " << session.problem;
  }
  const std::vector<std::string> args = fs::exists(case_dir / "args")
                                            ? split_lines(read_file(case_dir / "args"))
                                            : std::vector<std::string>();
  const RunResult result = run(work, scratch, args, session.input);

  const int expected_status =
      fs::exists(case_dir / "status") ? std::atoi(read_file(case_dir / "status").c_str()) : 0;
  EXPECT_EQ(result.status, expected_status) << "exit status";
  const std::string expected_error =
      replace_all(read_file(case_dir / "stderr"), "${path}", fs::canonical(work).string());
  EXPECT_TRUE(result.error == expected_error) << "standard error, expected:\n"
                                              << visible(expected_error) << "\nactual:\n"
                                              << visible(result.error);
  if (fs::exists(case_dir / "stdout")) {
    const std::string expected_output = read_file(case_dir / "stdout");
    EXPECT_TRUE(result.output == expected_output) << "standard output, expected:\n"
                                                  << visible(expected_output) << "\nactual:\n"
                                                  << visible(result.output);
  } else {
    std::string problem;
    const std::vector<Json> messages = read_messages(result.output, problem);
    EXPECT_TRUE(problem.empty()) << "the server's output: " << problem << "\n"
                                 << visible(result.output);
    if (messages != session.expected) {
      size_t first = 0;
      while (first < messages.size() && first < session.expected.size() &&
             messages[first] == session.expected[first]) {
        ++first;
      }
      ADD_FAILURE() << "the messages differ from message " << first + 1 << " on\nexpected:\n"
                    << listed(session.expected) << "actual:\n"
                    << listed(messages);
    }
  }
  EXPECT_TRUE(snapshot(work) == before) << "the workspace folder was changed";
  if (!::testing::Test::HasFailure()) fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, Protocol, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
