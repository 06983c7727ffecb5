/*
 * Runs the programs for real in a temporary folder and compares exit statuses, console text and
 * written files. The fixture makes that folder the current one, because the runs find kalvo.syn
 * and prog.kvx by relative name. Both tests share this setup, and each starts with freshly written
 * files.
 */
#include "web/run_in_process.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kalvo::web {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // Binary mode keeps the \r\n line ends that the tests compare; a file that cannot be opened
  // reads as empty.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The runs go in a folder of their own, which is the current one while the test runs.
class RunInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("kalvo-run-in-process-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
    // The delimiters stand in columns 1, 4 and 12, so the target is PI and the synonym 3.14159.
    std::ofstream("kalvo.syn", std::ios::binary) << "/PI/3.14159/\n";
    std::ofstream("prog.kvx", std::ios::binary) << "      X = PI * R\n      A = 1;1 B\n";
  }
  void TearDown() override {
    // Leaves the folder before it is deleted, so the process keeps a current folder that exists.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  RunStreams streams(const std::string& output) {
    RunStreams s;
    s.output = output;
    s.error = (folder_ / "err").string();
    return s;
  }
  fs::path previous_;
  fs::path folder_;
};

// One run after another in the same process: a stop on a console that takes nothing, a
// check in between, and the next run shows and writes what the first one did.
TEST_F(RunInProcess, ARunFindsNothingOfTheRunsBeforeIt) {
  const std::string console = (folder_ / "console").string();
  ASSERT_EQ(run_in_process(Program::kalvo, {"prog"}, streams(console)), 0);
  const std::string first_console = read_file(console);
  const std::string first_output = read_file("prog.for");
  EXPECT_EQ(first_output, "      X = 3.14159 * R\r\n      A = 1\r\n\t1 B\r\n");
  EXPECT_NE(first_console.find("Stop - Program terminated.\r\n"), std::string::npos);

  // /dev/full opens normally but refuses each write for lack of space, so the run starts and then
  // fails on its output.
  EXPECT_EQ(run_in_process(Program::kalvo, {"prog"}, streams("/dev/full")), 1);
  EXPECT_EQ(read_file(folder_ / "err"),
            "kalvo: cannot write to standard output: No space left on device\n");

  RunStreams check = streams(console);
  check.terminal = true;
  EXPECT_EQ(run_in_process(Program::kalvo_check, {"prog"}, check), 1);
  // Column 13 is the digit behind the ';' in column 12. The echoed source line is indented by one
  // blank, so the caret stands one place further right.
  EXPECT_EQ(read_file(console),
            "prog.kvx:2:13: warning: the statement behind ';' begins with the digit '1', so the "
            "compiler reads its line as a continuation line [-Wtab-continuation]\n"
            "       A = 1;1 B\n"
            "             ^\n"
            "prog.kvx:2:13: note: a label cannot follow ';': give this statement a line of its "
            "own\n");

  // Without the old file, the comparison below can only pass on output that this run wrote.
  fs::remove("prog.for");
  EXPECT_EQ(run_in_process(Program::kalvo, {"prog"}, streams(console)), 0);
  EXPECT_EQ(read_file(console), first_console);
  EXPECT_EQ(read_file("prog.for"), first_output);
  // Opening the error file truncates it, so the message of the /dev/full run is gone.
  EXPECT_EQ(read_file(folder_ / "err"), "");
}

TEST_F(RunInProcess, AStreamThatCannotBeOpenedStartsNoRun) {
  RunStreams s = streams((folder_ / "console").string());
  s.input = (folder_ / "no-such-file").string();
  EXPECT_EQ(run_in_process(Program::kalvo, {"prog"}, s), 125);
  // The missing input makes the redirection fail before the program is called, so no prog.for
  // appears.
  EXPECT_FALSE(fs::exists("prog.for"));
}

}  // namespace
}  // namespace kalvo::web
