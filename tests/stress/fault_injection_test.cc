// Faults injected with the real mechanisms: standard output on /dev/full and on a closed
// pipe, a file-size limit hit in the middle of the output and at the stop, a full small
// file system under the output and under standard output, and the input, the output and
// kalvo.syn being folders. Each run shows exact console bytes and ends with its status;
// the output holds a prefix of the full output, nothing of what was handed over before is
// lost, and the input keeps its bytes and its modification time.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "child_run.h"
#include "io/record_file.h"
#include "reference.h"

namespace kalvo::stress {
namespace {

namespace fs = std::filesystem;
using reference::iw;

const std::string kHeader =
    "\r\nKalvo V1.23 F-77 prepocessor.\r\nDefining synonyms...\rNo synonyms defined.\r\n";
const std::string kErase = "\r" + std::string(26, ' ');
constexpr size_t kProgressBytes = 27;  // CR and the 26 columns of the progress text

std::string progress(size_t from, size_t to) {
  std::string out;
  for (size_t n = from; n <= to; ++n)
    out += "\rReading line " + iw(static_cast<int64_t>(n), 10) + "...";
  return out;
}

// Lines that statement splitting makes longer, numbered so that no two records are alike.
std::vector<std::string> program_lines(size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 1; i <= count; ++i) {
    lines.push_back("      X(" + std::to_string(i) + ") = Y; Z = " + std::to_string(i * 7) +
                    "%      CALL WORK(X, Z)");
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < lines.size(); ++i) out += lines[i] + "\r\n";
  return out;
}

// The number of the last progress line in a console, 0 when there is none.
size_t last_progress(const std::string& console) {
  const size_t at = console.rfind("\rReading line ");
  if (at == std::string::npos) return 0;
  return std::stoul(console.substr(at + 14, 10));
}

// A tmpfs of `size` mounted on a fresh folder for the life of the object, when the test
// may mount one (as root); otherwise the reason why not.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& at, const char* size) : path_(at) {
    fs::create_directories(at);
    const std::string options = std::string("size=") + size;
    if (mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

// A run with standard output gone: nothing can be shown, so standard error tells, and the
// run ends before any file is opened.
TEST(FaultInjection, StandardOutputOnDevFull) {
  Scratch scratch("dev-full");
  write_file(scratch.path() / "prog.kvx", "      X = 1\r\n");
  age(scratch.path() / "prog.kvx");
  const FileState before = file_state(scratch.path() / "prog.kvx");

  const ChildResult result =
      run_child(setup_in(scratch.path(), [&](ChildSetup& s) { s.stdout_path = "/dev/full"; }));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, "kalvo: cannot write to standard output: No space left on device\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "prog.for"));
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
}

// Standard output is a pipe whose reader has gone: the write fails (the program does not
// let SIGPIPE end it) and the run ends as on /dev/full.
TEST(FaultInjection, StandardOutputAClosedPipe) {
  Scratch scratch("closed-pipe");
  write_file(scratch.path() / "prog.kvx", "      X = 1\r\n");
  age(scratch.path() / "prog.kvx");
  const FileState before = file_state(scratch.path() / "prog.kvx");

  const ChildResult result =
      run_child(setup_in(scratch.path(), [](ChildSetup& s) { s.console_closed = true; }));
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, "kalvo: cannot write to standard output: Broken pipe\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "prog.for"));
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
}

// The limit is met inside a block of held-back records: the write that hands it over
// fails, the run stops with 903 on the line whose record found the buffer full, and the
// file holds the bytes up to the limit (the rest of that one block is lost). The same
// holds with SIGXFSZ at its default action, as a shell's "ulimit -f" leaves it: the run
// must not die with the records it held back.
TEST(FaultInjection, FileSizeLimitInTheMiddleOfTheOutput) {
  for (const bool ignore_signal : {true, false}) {
    SCOPED_TRACE(ignore_signal ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
    Scratch scratch(ignore_signal ? "fsize-middle" : "fsize-signal");
    const std::vector<std::string> lines = program_lines(5000);
    const std::string input = joined(lines, lines.size());
    write_file(scratch.path() / "prog.kvx", input);
    age(scratch.path() / "prog.kvx");
    const FileState before = file_state(scratch.path() / "prog.kvx");
    const std::string full = reference::run(nullptr, input).output;
    constexpr uint64_t kLimit = 150000;
    ASSERT_GT(full.size(), kLimit + kRecordBlockSize);

    const ChildResult result = run_child(setup_in(scratch.path(), [&](ChildSetup& s) {
      s.file_size_limit = kLimit;
      s.ignore_file_size_signal = ignore_signal;
    }));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 135);
    EXPECT_EQ(result.error, "");
    const size_t k = last_progress(result.console);
    const std::string expected = kHeader + progress(1, k) + kErase +
                                 "\r\nError writing file prog.for\r\nReturn code 903\r\n\r\n";
    EXPECT_TRUE(result.console == expected) << difference(expected, result.console);
    // The failure is seen once more than the limit has been handed over, and within a block.
    const size_t handed_over = reference::run(nullptr, joined(lines, k - 1)).output.size();
    EXPECT_GT(handed_over, kLimit);
    EXPECT_LE(handed_over, kLimit + kRecordBlockSize);

    const std::string output = read_file(scratch.path() / "prog.for");
    EXPECT_LE(output.size(), kLimit);
    EXPECT_GT(output.size() + kRecordBlockSize, kLimit);
    EXPECT_TRUE(full.starts_with(output)) << "the output is not a prefix of the full output";
    EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
  }
}

// Every record fits the buffer, so the limit is met only when the stop writes it out: the
// console shows a normal end, standard error the failure, and the status is 1.
TEST(FaultInjection, FileSizeLimitWhenTheStopWritesTheOutput) {
  Scratch scratch("fsize-stop");
  const std::vector<std::string> lines = program_lines(20);
  const std::string input = joined(lines, lines.size());
  write_file(scratch.path() / "prog.kvx", input);
  age(scratch.path() / "prog.kvx");
  const FileState before = file_state(scratch.path() / "prog.kvx");
  const reference::Run full = reference::run(nullptr, input);

  const ChildResult result =
      run_child(setup_in(scratch.path(), [&](ChildSetup& s) { s.file_size_limit = 500; }));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.console == (full.console)) << difference(full.console, result.console);
  EXPECT_EQ(result.error, "kalvo: error writing file prog.for: File too large\n");
  EXPECT_EQ(read_file(scratch.path() / "prog.for"), full.output.substr(0, 500));
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
}

// The output's file system fills up: the same as the file-size limit, with the space
// left as the limit. The input lies elsewhere, reached through a link, so that the full
// file system holds the output alone.
TEST(FaultInjection, FullFileSystemUnderTheOutput) {
  Scratch scratch("full-fs");
  SmallFileSystem small(scratch.path() / "small", "64k");
  if (!small.mounted()) GTEST_SKIP() << small.why_not();
  const fs::path work = scratch.path() / "small";
  const std::vector<std::string> lines = program_lines(5000);
  const std::string input = joined(lines, lines.size());
  write_file(scratch.path() / "prog.kvx", input);
  age(scratch.path() / "prog.kvx");
  fs::create_symlink(scratch.path() / "prog.kvx", work / "prog.kvx");
  const FileState before = file_state(scratch.path() / "prog.kvx");
  const std::string full = reference::run(nullptr, input).output;

  const ChildResult result = run_child(setup_in(work));
  EXPECT_EQ(result.status, 135);
  EXPECT_EQ(result.error, "");
  const size_t k = last_progress(result.console);
  EXPECT_TRUE(result.console == (kHeader + progress(1, k) + kErase +
                                 "\r\nError writing file prog.for\r\nReturn code 903\r\n\r\n"))
      << difference(kHeader + progress(1, k) + kErase +
                        "\r\nError writing file prog.for\r\nReturn code 903\r\n\r\n",
                    result.console);
  const std::string output = read_file(work / "prog.for");
  EXPECT_GT(output.size(), 0u);
  EXPECT_LE(output.size(), 64u * 1024);
  EXPECT_GT(reference::run(nullptr, joined(lines, k - 1)).output.size(), output.size());
  EXPECT_TRUE(full.starts_with(output)) << "the output is not a prefix of the full output";
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
}

// Standard output goes to a file on a full file system: the progress line that does not
// fit ends the run with status 1, and the output file still receives every record read
// before it.
TEST(FaultInjection, FullFileSystemUnderStandardOutput) {
  Scratch scratch("full-fs-stdout");
  SmallFileSystem small(scratch.path() / "small", "64k");
  if (!small.mounted()) GTEST_SKIP() << small.why_not();
  const std::vector<std::string> lines = program_lines(5000);
  const std::string input = joined(lines, lines.size());
  write_file(scratch.path() / "prog.kvx", input);
  age(scratch.path() / "prog.kvx");
  const FileState before = file_state(scratch.path() / "prog.kvx");
  const fs::path console_file = scratch.path() / "small" / "console";

  const ChildResult result = run_child(
      setup_in(scratch.path(), [&](ChildSetup& s) { s.stdout_path = console_file.string(); }));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, "kalvo: cannot write to standard output: No space left on device\n");
  const std::string console = read_file(console_file);
  ASSERT_TRUE(console.starts_with(kHeader));
  // The progress lines that were shown whole; the next one met the full file system.
  const size_t shown = (console.size() - kHeader.size()) / kProgressBytes;
  ASSERT_GT(shown, 0u);
  ASSERT_LT(shown, lines.size());
  const std::string all = progress(1, shown + 1);
  EXPECT_TRUE(all.starts_with(console.substr(kHeader.size())));
  EXPECT_EQ(read_file(scratch.path() / "prog.for"),
            reference::run(nullptr, joined(lines, shown)).output);
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == before);
}

struct FolderCase {
  const char* name;
  const char* folder;  // the name that is a folder
  int status;
  std::string console;
  bool creates_output;  // an empty prog.for is left behind
};

const FolderCase kFolders[] = {
    {"InputIsFolder", "prog.kvx", 134,
     kHeader + progress(1, 1) + "\r\nError reading file prog.kvx\r\nReturn code 902\r\n\r\n", true},
    {"OutputIsFolder", "prog.for", 135,
     kHeader + progress(1, 1) + kErase +
         "\r\nError writing file prog.for\r\nReturn code 903\r\n\r\n",
     false},
    {"SynonymsFileIsFolder", "kalvo.syn", 232,
     "\r\nKalvo V1.23 F-77 prepocessor.\r\nDefining synonyms...\r\nError reading "
     "kalvo.syn\r\nReturn code 1000\r\n\r\n",
     false},
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class FolderNames : public ::testing::TestWithParam<FolderCase> {};

// A folder where a file is looked for opens, but reading or writing it fails; the folder
// is left as it was.
TEST_P(FolderNames, FailWithTheirStopAndLoseNothing) {
  const FolderCase& c = GetParam();
  Scratch scratch(c.name);
  fs::create_directory(scratch.path() / c.folder);
  write_file(scratch.path() / c.folder / "inside", "kept");
  if (std::string(c.folder) != "prog.kvx") {
    write_file(scratch.path() / "prog.kvx", "      X = 1\r\n");
    age(scratch.path() / "prog.kvx");
  }
  const FileState input_before = file_state(scratch.path() / "prog.kvx");

  const ChildResult result = run_child(setup_in(scratch.path()));
  EXPECT_EQ(result.status, c.status);
  EXPECT_TRUE(result.console == (c.console)) << difference(c.console, result.console);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(read_file(scratch.path() / c.folder / "inside"), "kept");
  if (std::string(c.folder) != "prog.kvx") {
    EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == input_before);
  }
  if (std::string(c.folder) != "prog.for") {
    EXPECT_EQ(fs::exists(scratch.path() / "prog.for"), c.creates_output);
    if (c.creates_output) {
      EXPECT_EQ(read_file(scratch.path() / "prog.for"), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stress, FolderNames, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvo::stress
