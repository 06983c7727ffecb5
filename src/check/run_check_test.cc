/*
 * Runs run_check as a whole on small source files in the temporary folder and compares what it
 * prints. Its output goes to temporary streams, which read_all turns into strings after the call.
 * One test sends report and messages to a single stream to pin their order; the other reads only
 * the report and varies $PWD. That one changes the current folder and the environment, which the
 * whole process shares, so it sets both again before checking the logs.
 */
#include "check/run_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

// Rewinding also makes the switch from writing to reading that a C stream needs; `c` is an int so
// that a byte 0xFF stays distinct from EOF.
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
  // The N in column 11 is a whole name and gives no finding; the one that begins NA stands in
  // column 15.
  const std::string finding = u +
                              ".kvx:1:15: warning: synonym 'N' replaces text inside a "
                              "longer name or number [-Winside-identifier]\n";
  const std::string message =
      "kalvo-check: " + missing + ".kvx: cannot open: No such file or directory\n";
  for (const bool terminal : {false, true}) {
    std::FILE* both = std::tmpfile();
    ASSERT_NE(both, nullptr);
    const std::vector<std::string_view> arguments{"-Wall", "--synonyms", synonyms, u, missing, u};
    // 2 wins over the 1 that findings alone would give, and the second `u` shows that checking
    // goes on after the missing file.
    EXPECT_EQ(run_check(arguments, terminal, stdin, both, both), 2);
    // The source line is indented by one blank, so the caret for column 15 needs 1 + 14 = 15
    // blanks.
    const std::string shown =
        terminal ? " " + std::string("      A = N + NA\n") + std::string(15, ' ') + "^\n" : "";
    EXPECT_EQ(read_all(both), finding + shown + message + finding + shown) << terminal;
    std::fclose(both);
  }
  fs::remove_all(folder);
}

// Reached through a symbolic link, the current folder is the one the shell names ($PWD),
// and so is the default base of a SARIF log.
TEST(RunCheck, TheCurrentFolderKeepsTheLinkItWasReachedThrough) {
  const fs::path folder = fs::temp_directory_path() / "kalvo-run-check-pwd";
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  fs::create_directory_symlink(folder / "real", folder / "link");
  std::ofstream(folder / "real" / "u.kvx") << "      A = 1\r junk\n";
  const fs::path before = fs::current_path();
  const char* pwd = std::getenv("PWD");
  // Copied, as the setenv calls below may overwrite the text that getenv points to.
  const std::string old_pwd = pwd != nullptr ? pwd : "";
  const std::string link = (folder / "link").string();
  // The system itself names this folder with the link resolved, so only $PWD can still carry the
  // link's name.
  fs::current_path(folder / "link");
  auto log_of = [](const char* shell_folder) {
    setenv("PWD", shell_folder, 1);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const std::vector<std::string_view> arguments{"--format=sarif", "u"};
    run_check(arguments, false, stdin, out, err);
    const std::string log = read_all(out);
    std::fclose(out);
    std::fclose(err);
    return log;
  };
  const std::string through_link = log_of(link.c_str());
  // A $PWD that names another folder is not taken.
  const std::string elsewhere = log_of(folder.string().c_str());
  fs::current_path(before);
  setenv("PWD", old_pwd.c_str(), 1);
  EXPECT_NE(through_link.find("{\"%SRCROOT%\": {\"uri\": \"file://" + link + "/\"}}"),
            std::string::npos)
      << through_link;
  EXPECT_NE(through_link.find("\"uri\": \"u.kvx\", \"uriBaseId\": \"%SRCROOT%\""),
            std::string::npos);
  EXPECT_NE(
      elsewhere.find("{\"%SRCROOT%\": {\"uri\": \"file://" + (folder / "real").string() + "/\"}}"),
      std::string::npos)
      << elsewhere;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kalvo
