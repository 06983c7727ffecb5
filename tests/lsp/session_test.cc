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
//   setup     optional lines, applied to the workspace folder before the run:
//               fifo NAME         NAME made a named pipe
//               chmod MODE FILE   FILE given the octal MODE; the run then goes without the
//                                 power to override file modes, so it counts for root too
//               link TARGET NAME  NAME made a symbolic link to TARGET
//
// The messages go to the server's standard input as one file, so that it sees them as a
// client that sent them all at once. Every message the server writes must be expected, in
// that order, each framed exactly "Content-Length: N\r\n\r\n".
//
// KALVO_LSP_BINARY names another binary to test; KALVO_RUNNER (blank-separated words) is
// put in front of it, for instance "wine".
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

#include "lsp_client.h"

namespace {

using namespace kalvo_lsp_test;

struct Session {
  std::string input;
  std::vector<Json> expected;
  std::string problem;
};

// The session file with ${root} and ${path} put in.
Session read_session(const fs::path& file, const fs::path& root) {
  std::string text = read_file(file);
  const std::string uri = file_uri(root);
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

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(folder)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    tree[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<folder>");
  }
  return tree;
}

std::string listed(const std::vector<Json>& messages) {
  std::string text;
  for (const Json& message : messages) text += "  " + message.dump() + "\n";
  return text.empty() ? "  (none)\n" : text;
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
  bool no_override = false;
  if (fs::exists(case_dir / "setup")) {
    for (const std::string& line : split_lines(read_file(case_dir / "setup"))) {
      const std::vector<std::string> w = words(line);
      if (w.size() == 2 && w[0] == "fifo") {
        ASSERT_EQ(mkfifo((work / w[1]).c_str(), 0644), 0) << line;
      } else if (w.size() == 3 && w[0] == "chmod") {
        ASSERT_EQ(chmod((work / w[2]).c_str(), static_cast<mode_t>(std::stoul(w[1], nullptr, 8))),
                  0)
            << line;
        no_override = true;
      } else if (w.size() == 3 && w[0] == "link") {
        ASSERT_EQ(symlink(w[1].c_str(), (work / w[2]).c_str()), 0) << line;
      } else if (!w.empty()) {
        FAIL() << "setup: " << line;
      }
    }
  }
  if (no_override && !permission_override_can_be_dropped()) {
    GTEST_SKIP() << "root without CAP_SETPCAP: the run would keep the power to override file modes";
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
  const RunResult result = run(work, scratch, args, session.input, no_override);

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

INSTANTIATE_TEST_SUITE_P(Cases, Protocol, ::testing::ValuesIn(case_names(KALVO_LSP_CASES)),
                         case_test_name);

}  // namespace
