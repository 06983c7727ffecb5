// kalvo-lsp against kalvo-check on kalvo-check's own end-to-end cases: every case whose
// command line is only checks, a line length, a synonym file and names is opened in the
// server (each named .kvx file as an open document, the synonym file left on disk), and
// the diagnostics it publishes, written back in kalvo-check's form
// (FILE:LINE:COLUMN: SEVERITY: MESSAGE [-WNAME]), must be the case's expected report
// line for line. The other cases are not listed as tests at all (server_cases says why
// each is passed over), so that a run skips none of them.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lsp_client.h"

namespace {

using namespace kalvo_lsp_test;

// What the server is given for a case's command line; none when the line asks for more.
struct Options {
  Json settings = Json::object();
  std::string synonyms = "kalvo.syn";
  std::vector<std::string> files;
};

std::optional<Options> options_of(const std::vector<std::string>& args) {
  Options options;
  Json checks = Json::array();
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg.rfind("-W", 0) == 0) {
      checks.push_back(arg);
    } else if (arg.rfind("--line-length", 0) == 0) {
      std::string value = arg.size() > 14 ? arg.substr(14) : (k + 1 < args.size() ? args[++k] : "");
      if (value == "none") {
        options.settings["lineLength"] = "none";
      } else {
        options.settings["lineLength"] = std::stoi(value);
      }
    } else if (arg.rfind("--synonyms", 0) == 0) {
      options.synonyms = arg.size() > 11 ? arg.substr(11) : (k + 1 < args.size() ? args[++k] : "");
      options.settings["synonyms"] = options.synonyms;
    } else if (arg.rfind("-", 0) == 0) {
      return std::nullopt;
    } else {
      const size_t at = arg.find(".kvx");
      options.files.push_back((at == std::string::npos ? arg : arg.substr(0, at)) + ".kvx");
    }
  }
  if (!checks.empty()) options.settings["checks"] = checks;
  if (options.files.empty()) return std::nullopt;
  return options;
}

// The byte offset of a UTF-8 position, and from it kalvo's record and column.
struct Place {
  int64_t record;
  int64_t column;
};

Place place_of(const std::string& text, int64_t line, int64_t character) {
  size_t at = 0;
  for (int64_t k = 0; k < line; ++k) {
    const size_t end = text.find_first_of("\r\n", at);
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  at += static_cast<size_t>(character);
  Place place{1, 1};
  size_t start = 0;
  for (size_t k = 0; k < at; ++k) {
    if (text[k] == '\n') {
      ++place.record;
      start = k + 1;
    }
  }
  place.column = static_cast<int64_t>(at - start) + 1;
  return place;
}

std::vector<std::string> report_lines(const Json& diagnostics, const std::string& name,
                                      const std::string& text) {
  std::vector<std::string> lines;
  for (const Json& d : diagnostics) {
    const Place place =
        place_of(text, d["range"]["start"]["line"], d["range"]["start"]["character"]);
    lines.push_back(name + ":" + std::to_string(place.record) + ":" + std::to_string(place.column) +
                    ": " + (d["severity"] == 1 ? "error" : "warning") + ": " +
                    d["message"].get<std::string>() + " [-W" + d["code"].get<std::string>() + "]");
  }
  return lines;
}

// The cases the server can be tried on. Passed over: a case with a setup script (a
// terminal or a file system made for it); one whose command line asks for more than
// checks, a line length, a synonym file and names (SARIF, --translate, line markers,
// usage faults); one that ends with another status than 0 or 1 (a file that cannot be
// read); and one whose folder holds a .kvx file it does not name, which the server's
// unused-synonym would count too.
std::vector<std::string> server_cases() {
  std::vector<std::string> cases;
  for (const std::string& name : case_names(KALVO_CHECK_CASES)) {
    const fs::path case_dir = fs::path(KALVO_CHECK_CASES) / name;
    if (fs::exists(case_dir / "setup")) continue;
    const std::optional<Options> options = options_of(split_lines(read_file(case_dir / "args")));
    if (!options) continue;
    const int status = std::atoi(read_file(case_dir / "expected" / "status").c_str());
    if (status != 0 && status != 1) continue;
    bool all_named = true;
    if (fs::exists(case_dir / "input")) {
      for (const auto& entry : fs::recursive_directory_iterator(case_dir / "input")) {
        const std::string file = fs::relative(entry.path(), case_dir / "input").generic_string();
        if (file.size() > 4 && file.substr(file.size() - 4) == ".kvx" &&
            std::find(options->files.begin(), options->files.end(), file) == options->files.end()) {
          all_named = false;
        }
        // The server is given the case's options as settings, not its .kalvo-checkrc.
        if (entry.path().filename() == ".kalvo-checkrc") all_named = false;
      }
    }
    if (all_named) cases.push_back(name);
  }
  return cases;
}

class AsKalvoCheck : public ::testing::TestWithParam<std::string> {};

TEST_P(AsKalvoCheck, Case) {
  const fs::path case_dir = fs::path(KALVO_CHECK_CASES) / GetParam();
  const std::optional<Options> options = options_of(split_lines(read_file(case_dir / "args")));
  ASSERT_TRUE(options);
  const fs::path scratch = fs::temp_directory_path() /
                           ("kalvo-lsp-check-" + std::to_string(getpid()) + "-" + GetParam());
  const fs::path work = scratch / "work";
  fs::remove_all(scratch);
  fs::create_directories(work);
  if (fs::exists(case_dir / "input"))
    fs::copy(case_dir / "input", work, fs::copy_options::recursive);
  const fs::path root = fs::canonical(work);

  std::string input = framed({{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "initialize"},
                              {"params",
                               {{"rootUri", file_uri(root)},
                                {"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}},
                                {"initializationOptions", {{"kalvo", options->settings}}}}}});
  input += framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
  std::map<std::string, std::string> texts;
  for (const std::string& file : options->files) {
    texts[file_uri(root / file)] = read_file(root / file);
    input += framed({{"jsonrpc", "2.0"},
                     {"method", "textDocument/didOpen"},
                     {"params",
                      {{"textDocument",
                        {{"uri", file_uri(root / file)},
                         {"languageId", "kvx"},
                         {"version", 1},
                         {"text", texts[file_uri(root / file)]}}}}}});
  }
  input += framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  input += framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  const RunResult result = run(work, scratch, {}, input);
  ASSERT_EQ(result.status, 0) << result.error;
  std::string problem;
  // The last diagnostics of each URI.
  std::map<std::string, Json> published;
  for (const Json& message : read_messages(result.output, problem)) {
    if (message.value("method", "") == "textDocument/publishDiagnostics") {
      published[message["params"]["uri"]] = message["params"]["diagnostics"];
    }
  }
  ASSERT_TRUE(problem.empty()) << problem;

  // File by file, each in kalvo-check's order (which puts unused-synonym behind every
  // other file's findings; the server publishes it with the synonym file's).
  std::vector<std::string> actual;
  const fs::path synonyms = root / options->synonyms;
  if (const auto found = published.find(file_uri(synonyms.lexically_normal()));
      found != published.end()) {
    for (std::string& line : report_lines(found->second, options->synonyms, read_file(synonyms))) {
      actual.push_back(std::move(line));
    }
  }
  for (const std::string& file : options->files) {
    const std::string uri = file_uri(root / file);
    for (std::string& line : report_lines(published[uri], file, texts[uri])) {
      actual.push_back(std::move(line));
    }
  }
  std::vector<std::string> expected;
  const std::vector<std::string> report = split_lines(read_file(case_dir / "expected" / "console"));
  std::vector<std::string> names = {options->synonyms};
  names.insert(names.end(), options->files.begin(), options->files.end());
  // A note's line, which the server gives no diagnostic of its own.
  auto is_note = [](const std::string& line) { return line.find(": note: ") != std::string::npos; };
  const auto notes = static_cast<size_t>(std::count_if(report.begin(), report.end(), is_note));
  for (const std::string& name : names) {
    for (const std::string& line : report) {
      if (line.rfind(name + ":", 0) == 0 && !is_note(line)) expected.push_back(line);
    }
  }
  EXPECT_EQ(expected.size() + notes, report.size()) << "lines of the report about no file named";
  EXPECT_EQ(actual, expected);
  if (!::testing::Test::HasFailure()) fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsKalvoCheck, ::testing::ValuesIn(server_cases()), case_test_name);

}  // namespace
