/*
 * Runs the real synonym loader on files written to a temporary directory and compares the exact
 * console bytes and the resulting table. The fixture makes that directory the current one, since
 * the loader opens kalvo.syn by its bare name, and fills the table with stale entries before each
 * load. A table of cases covers accepted, rejected and skipped lines and the limit of 100 lines;
 * separate tests cover the first console record of a run and a file that cannot be read.
 */
#include "synonyms/load_synonyms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/console_capture.h"
#include "io/stop.h"

namespace kalvo {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string all_columns(const Line& line) { return std::string(line.data(), line.size()); }

// The console as the banner leaves it, with a line open.
const std::string kLoading = "\r\nDefining synonyms...";
// A bare \r goes back to the start of the loading line, which is the effect of the loader's "+"
// control. The loading text and both summaries are 20 characters long, hence the three blanks
// after "Synonyms defined.", so the summary covers the line exactly.
const std::string kNoneInPlace = "\rNo synonyms defined.";
const std::string kSomeInPlace = "\rSynonyms defined.   ";
// After a rejected line the summary starts a line of its own, so that the error message stays
// readable.
const std::string kNoneBelow = "\r\nNo synonyms defined.";
const std::string kSomeBelow = "\r\nSynonyms defined.   ";

std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// Lines /t1/s1/, /t2/s2/, ... from `first` on.
std::string numbered_definitions(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += "/t" + std::to_string(i) + "/s" + std::to_string(i) + "/\n";
  }
  return text;
}

// The entries that numbered_definitions yields for the same arguments, for comparing with the
// table.
Entries numbered_entries(int first, int count) {
  Entries entries;
  for (int i = first; i < first + count; ++i) {
    entries.emplace_back("t" + std::to_string(i), "s" + std::to_string(i));
  }
  return entries;
}

// Runs the loader in a fresh directory of its own.
class LoadSynonymsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalvo-synonyms-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    previous_ = std::filesystem::current_path();
    // The current directory belongs to the whole process, so these tests cannot share it with
    // others running in parallel threads.
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    // Go back first, so that the process does not stand in the directory being removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  void write_synonym_file(const std::string& bytes) {
    // Binary mode keeps the \r\n and NUL bytes of the cases as they are; the temporary stream is
    // closed at the end of the statement, before any load.
    std::ofstream(directory_ / "kalvo.syn", std::ios::binary) << bytes;
  }

  // Loads into a table that an earlier use left full of stale entries.
  std::optional<Stop> load() {
    // A loader that failed to reset the count would show up as seven extra entries, even when
    // there is no file at all.
    table_.count = 7;
    for (Synonym& entry : table_.entries) entry = {make_line("stale"), make_line("stale")};
    try {
      load_synonyms(table_);
    } catch (const Stop& stop) {
      return stop;
    }
    return std::nullopt;
  }

  void expect_table(const Entries& expected) {
    // A wrong count ends this helper before entries are compared, but the calling test goes on.
    ASSERT_EQ(table_.count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i + 1));
      // Compares the full width, blanks included, so that remains of "stale" behind a shorter
      // value such as "ab" are noticed.
      EXPECT_EQ(all_columns(table_.entries[i].target), all_columns(make_line(expected[i].first)));
      EXPECT_EQ(all_columns(table_.entries[i].synonym), all_columns(make_line(expected[i].second)));
    }
  }

  std::filesystem::path directory_;
  std::filesystem::path previous_;
  SynonymTable table_;
};

struct LoadCase {
  const char* name;
  // An empty string is not the same as nullopt: it writes a file of zero bytes.
  std::optional<std::string> file;  // no kalvo.syn at all when empty
  std::string console;
  Entries entries;
};

TEST_F(LoadSynonymsTest, FillsTheTableAndReports) {
  // The first character of a definition is its delimiter: in " /x /y z" that is the blank, which
  // gives the target /x and the synonym /y, and the z is ignored. The limit counts lines, not
  // entries, so 100 comment lines use it up. The s suffix on the literal with \0 keeps the bytes
  // behind the first NUL.
  const LoadCase cases[] = {
      {"no synonym file", std::nullopt, kLoading + kNoneInPlace, {}},
      {"empty file", "", kLoading + kNoneInPlace, {}},
      {"comments and blank lines only",
       "* /a/b/\n\n   \r\n \0\0 \n*\n"s,
       kLoading + kNoneInPlace,
       {}},
      {"accepted lines in file order; a star outside column 1 is ordinary",
       "/REAL/DOUBLE PRECISION/\r\n* /no/no/\n /x /y z\n/a*/*b/",
       kLoading + kSomeInPlace,
       {{"REAL", "DOUBLE PRECISION"}, {"/x", "/y"}, {"a*", "*b"}}},
      {"the same target twice stays twice",
       "/A/B/\n/A/C/\n",
       kLoading + kSomeInPlace,
       {{"A", "B"}, {"A", "C"}}},
      {"a rejected line between two accepted ones leaves no gap",
       "/ab/cd/\n/abcdefgh/   /\n/x/y/\n",
       kLoading + "\r\nError in   2 line of kalvo.syn: blank target or synonym" + kSomeBelow,
       {{"ab", "cd"}, {"x", "y"}}},
      {"every result code has its error line",
       "/abc\n//xyz/\n/abc/\n/abc//\n/ /xyz/\n/abc/xyz/\n",
       kLoading + "\r\nError in   1 line of kalvo.syn: 2-d delimiter not found" +
           "\r\nError in   2 line of kalvo.syn: target not found" +
           "\r\nError in   3 line of kalvo.syn: 3-d delimiter not found" +
           "\r\nError in   4 line of kalvo.syn: synonym not found" +
           "\r\nError in   5 line of kalvo.syn: blank target or synonym" + kSomeBelow,
       {{"abc", "xyz"}}},
      {"every line rejected",
       "/abc\n",
       kLoading + "\r\nError in   1 line of kalvo.syn: 2-d delimiter not found" + kNoneBelow,
       {}},
      {"comment and blank lines are counted",
       "* comment\n/abc\n\n//x/\n",
       kLoading + "\r\nError in   2 line of kalvo.syn: 2-d delimiter not found" +
           "\r\nError in   4 line of kalvo.syn: target not found" + kNoneBelow,
       {}},
      {"150 definitions give 100 entries", numbered_definitions(1, 150), kLoading + kSomeInPlace,
       numbered_entries(1, 100)},
      {"lines behind the 100th are never read", numbered_definitions(1, 100) + "/abc\n//\n",
       kLoading + kSomeInPlace, numbered_entries(1, 100)},
      {"100 comment lines hide what follows",
       repeated("*/a/b/\n", 100) + "/c/d/\n/e\n",
       kLoading + kNoneInPlace,
       {}},
      {"line 100 in its field of four",
       repeated("*\n", 99) + "/abc\n/c/d/\n",
       kLoading + "\r\nError in 100 line of kalvo.syn: 2-d delimiter not found" + kNoneBelow,
       {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, so that a case with nullopt really runs without a file;
    // removing a missing file is no error.
    std::filesystem::remove(directory_ / "kalvo.syn");
    if (c.file) write_synonym_file(*c.file);
    // A new capture for each case, so that `bytes` holds the output of this load alone. With a
    // line open, the first record begins with \r\n, as kLoading expects.
    const ConsoleCapture console(/*line_open=*/true);
    EXPECT_FALSE(load().has_value());
    EXPECT_EQ(console.bytes(), c.console);
    expect_table(c.entries);
  }
}

TEST_F(LoadSynonymsTest, TheFirstRecordOfARunHasNoLineEndInFront) {
  write_synonym_file("/a/b/\n");
  const ConsoleCapture console(/*line_open=*/false);
  EXPECT_FALSE(load().has_value());
  EXPECT_EQ(console.bytes(), "Defining synonyms..." + kSomeInPlace);
}

TEST_F(LoadSynonymsTest, AFileThatCannotBeReadStopsTheRun) {
  // A directory of that name can be opened but not read, which leads to the read failure instead
  // of the quiet path for a missing file.
  std::filesystem::create_directory(directory_ / "kalvo.syn");
  {
    // The inner block ends this capture before the one below begins.
    const ConsoleCapture console(/*line_open=*/true);
    const std::optional<Stop> stop = load();
    ASSERT_TRUE(stop.has_value());
    // The exit status keeps only the low byte of the stop code: 1000 - 3 * 256 = 232.
    EXPECT_EQ(stop->exit_status, 1000 % 256);
    EXPECT_EQ(console.bytes(),
              kLoading + "\r\nError reading kalvo.syn\r\nReturn code 1000\r\n\r\n");
  }

  // The stop has closed the file: a later load opens it again.
  std::filesystem::remove(directory_ / "kalvo.syn");
  // The loader reads through one static RecordFile, so a file left open by the failed load would
  // get in the way of this one.
  write_synonym_file("/a/b/\n");
  const ConsoleCapture console;
  EXPECT_FALSE(load().has_value());
  expect_table({{"a", "b"}});
}

}  // namespace
}  // namespace kalvo
