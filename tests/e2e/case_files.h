// Reading a case folder's files, shared by the harnesses that run case folders against a
// built binary.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kalvo_case_files {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of `text` without their LF; a last line without one counts too.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

inline std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Why the case cannot run under KALVO_RUNNER, from the case's skip file; empty when it
// runs. Without a runner every case runs.
inline std::string skip_reason(const fs::path& case_dir) {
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

}  // namespace kalvo_case_files
