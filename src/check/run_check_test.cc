#include "check/run_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The report and the messages into one file, as `2>&1` puts them: what was found in a file
// comes out before the message about the next one.
TEST(RunCheck, ReportComesOutBeforeLaterMessages) {
  const fs::path folder = fs::temp_directory_path() / "kalvo-run-check-order";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "kalvo.syn") << "/N/NN/\n";
  std::ofstream(folder / "u.kvx") << "      A = N + NA\n";
  const std::string synonyms = (folder / "kalvo.syn").string();
  const std::string u = (folder / "u").string();
  const std::string missing = (folder / "missing").string();
  const std::string finding = u +
                              ".kvx:1:15: warning: synonym 'N' replaces text inside a "
                              "longer name or number [-Winside-identifier]\n";
  const std::string message =
      "kalvo-check: " + missing + ".kvx: cannot open: No such file or directory\n";
  for (const bool terminal : {false, true}) {
    std::FILE* both = std::tmpfile();
    ASSERT_NE(both, nullptr);
    const std::vector<std::string_view> arguments{"-Wall", "--synonyms", synonyms, u, missing, u};
    EXPECT_EQ(run_check(arguments, terminal, stdin, both, both), 2);
    const std::string shown =
        terminal ? " " + std::string("      A = N + NA\n") + std::string(15, ' ') + "^\n" : "";
    EXPECT_EQ(read_all(both), finding + shown + message + finding + shown) << terminal;
    std::fclose(both);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kalvo
