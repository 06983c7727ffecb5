#include "io/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kalvo-record-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

// Reads every record of `bytes`, with reads of at most `read_size` bytes; each record
// as its trimmed text (only trailing blanks of these fixtures are padding).
// `in_memory`: the same bytes read through open_memory instead of the file.
std::vector<std::string> read_all(const std::string& file_name, size_t read_size,
                                  const std::string* in_memory = nullptr) {
  auto file = std::make_unique<RecordFile>();
  if (in_memory != nullptr) {
    EXPECT_EQ(open_memory(*file, *in_memory, "unsaved"), 0);
    EXPECT_EQ(open_memory(*file, *in_memory, "unsaved"), EBUSY);
  } else {
    EXPECT_EQ(open_existing(*file, file_name), 0);
  }
  file->read_size = read_size;
  std::vector<std::string> records;
  Line line;
  for (int guard = 0; guard < 100; ++guard) {
    line.fill('Q');
    const IoStatus status = read_record(*file, line);
    if (status == -1) {
      // The end of the data leaves the line as it was.
      EXPECT_EQ(line, make_line(std::string(kLineWidth, 'Q')));
      break;
    }
    EXPECT_EQ(status, 0);
    records.emplace_back(line.data(), line.size());
  }
  EXPECT_EQ(close_file(*file), 0);
  return records;
}

std::string padded(const std::string& text) {
  const Line line = make_line(text);
  return {line.data(), line.size()};
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

TEST_F(RecordFileTest, RecordsAreTheSameWhateverTheBlockSize) {
  using namespace std::string_literals;
  const std::string long_line(300, 'x');
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"CR LF alone", "\r\n", {""}},
      {"LF alone", "\n", {""}},
      {"LF and CR LF ends", "a\nb\r\nc\n", {"a", "b", "c"}},
      {"last line without line end", "a\r\nb", {"a", "b"}},
      {"last line ending in a lone CR", "abc\r", {"abc"}},
      {"data ends at the first CR", "abc\rdef\r\nx\n", {"abc", "x"}},
      {"Ctrl-Z after the last line end", "abc\n\x1a", {"abc"}},
      {"Ctrl-Z and NUL after the last line end", "abc\r\n\x1a\x1a\0\x1a"s, {"abc"}},
      {"Ctrl-Z run ending an unended last line", "abc\x1a\x1a", {"abc"}},
      {"Ctrl-Z run after a lone CR", "abc\r\x1a\x1a", {"abc"}},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "c\n",
       {"ab\x1a"
        "c"}},
      {"Ctrl-Z line before a line end", "\x1a\x1a\n", {"\x1a\x1a"}},
      {"Ctrl-Z run with data behind it", "abc\n\x1a\0x"s, {"abc", "\x1a\0x"s}},
      {"only Ctrl-Z", "\x1a\x1a\x1a", {}},
      {"only CR bytes", "\r\r\r", {""}},
      {"tab and high bytes pass", "a\tb\xff\x01\n", {"a\tb\xff\x01"}},
      {"line cut after 255", long_line + "\nnext\n", {long_line.substr(0, 255), "next"}},
      {"NUL inside a line", "a\0b\n"s, {"a\0b"s}},
  };
  for (const ReadCase& c : cases) {
    put("in", c.bytes);
    std::vector<std::string> expected;
    for (const std::string& record : c.records) expected.push_back(padded(record));
    for (const size_t read_size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kRecordBlockSize}) {
      EXPECT_EQ(read_all(path("in"), read_size), expected) << c.name << ", reads of " << read_size;
      EXPECT_EQ(read_all("", read_size, &c.bytes), expected)
          << c.name << ", from memory, reads of " << read_size;
    }
  }
}

TEST_F(RecordFileTest, FillerRunAcrossWholeBlocks) {
  // A Ctrl-Z run longer than a block is data when something follows it, and only then.
  const std::string run(kRecordBlockSize + 100, '\x1a');
  put("trailing", "a\n" + run);
  EXPECT_EQ(read_all(path("trailing"), kRecordBlockSize), std::vector<std::string>{padded("a")});
  put("data", "a\n" + run + "b\n");
  EXPECT_EQ(read_all(path("data"), kRecordBlockSize),
            (std::vector<std::string>{padded("a"), run.substr(0, 255)}));
}

// The count of filled columns that the pipeline takes its trimmed length from: the
// record's data (at most 255 bytes), whether the record lies in one block or spans several.
TEST_F(RecordFileTest, ReadRecordTellsHowManyColumnsTheDataFilled) {
  using namespace std::string_literals;
  const std::string long_line(300, 'x');
  put("in", "ab  \r\n\n\x1a\x1a\ny\rz\n" + long_line + "\n\0\0 \nlast\x1a"s);
  const std::vector<int32_t> expected = {4, 0, 2, 1, 255, 3, 4};
  for (const size_t read_size : {size_t{1}, size_t{5}, size_t{64}, kRecordBlockSize}) {
    auto file = std::make_unique<RecordFile>();
    ASSERT_EQ(open_existing(*file, path("in")), 0);
    file->read_size = read_size;
    std::vector<int32_t> got;
    Line line;
    int32_t columns = -1;
    while (read_record(*file, line, columns) == 0) {
      got.push_back(columns);
      for (int32_t c = columns; c < kLineWidth; ++c) {
        EXPECT_EQ(line[static_cast<size_t>(c)], ' ') << "reads of " << read_size;
      }
    }
    EXPECT_EQ(got, expected) << "reads of " << read_size;
    EXPECT_EQ(close_file(*file), 0);
  }
}

// A caller that knows how far its line holds anything but blanks gets the same line as one
// that does not: records of every length up to past 255, ending in LF, CR LF or a CR with
// bytes behind it, at every place in the block, the line dirtied up to `filled` in between.
TEST_F(RecordFileTest, ReadRecordOverAKnownExtentSetsTheSameColumns) {
  std::string bytes;
  for (int round = 0; bytes.size() < 3 * kRecordBlockSize; ++round) {
    for (int length = 0; length <= 260; length += 1 + round % 7) {
      for (int k = 0; k < length; ++k) bytes += static_cast<char>('a' + (k + round) % 26);
      bytes += round % 3 == 0 ? "\n" : round % 3 == 1 ? "\r\n" : "\r;\n";
    }
  }
  put("in", bytes);
  for (const size_t read_size : {size_t{7}, size_t{250}, kRecordBlockSize}) {
    auto plain = std::make_unique<RecordFile>();
    auto known = std::make_unique<RecordFile>();
    ASSERT_EQ(open_existing(*plain, path("in")), 0);
    ASSERT_EQ(open_existing(*known, path("in")), 0);
    plain->read_size = known->read_size = read_size;
    Line expected;
    Line line = make_line("");
    int32_t filled = 0;
    int32_t records = 0;
    for (;;) {
      int32_t plain_columns = -1;
      int32_t columns = -1;
      const IoStatus status = read_record(*plain, expected, plain_columns);
      ASSERT_EQ(read_record(*known, line, columns, filled), status);
      if (status != 0) break;
      ASSERT_EQ(line, expected) << "record " << records << ", reads of " << read_size;
      ASSERT_EQ(columns, plain_columns);
      // What the edits of a record may leave in front of the next read.
      filled = (records * 37) % 256;
      for (int32_t c = 0; c < filled; ++c) line[static_cast<size_t>(c)] = 'Q';
      filled = std::max(filled, columns);
      ++records;
    }
    EXPECT_GT(records, 1500);
    EXPECT_EQ(close_file(*plain), 0);
    EXPECT_EQ(close_file(*known), 0);
  }
}

// What the checker learns beside the line: the whole data length, and the column of a CR
// that had bytes other than CR (and the Ctrl-Z and NUL that may end a file) behind it.
TEST_F(RecordFileTest, ReadRecordTellsTheWholeLengthAndWhereACrCutTheData) {
  using namespace std::string_literals;
  const std::string long_line(300, 'x');
  put("in",
      "ab\r+ 2\r\n"
      "cd\r\r\n" +
          long_line + "\r\n" + long_line + "\rlost\n" +
          "e\r\x1a\n"
          "\n"
          "tail\rend\x1a\x1a"s);
  const std::vector<std::pair<int64_t, int64_t>> expected = {{2, 3}, {2, 0}, {300, 0}, {300, 301},
                                                             {1, 0}, {0, 0}, {4, 5}};
  for (const size_t read_size : {size_t{1}, size_t{7}, size_t{64}, kRecordBlockSize}) {
    auto file = std::make_unique<RecordFile>();
    ASSERT_EQ(open_existing(*file, path("in")), 0);
    file->read_size = read_size;
    std::vector<std::pair<int64_t, int64_t>> got;
    Line line;
    int32_t columns = -1;
    RecordInfo info;
    while (read_record(*file, line, columns, info) == 0) {
      got.emplace_back(info.data_length, info.cr_column);
      EXPECT_EQ(columns, std::min<int64_t>(info.data_length, kLineWidth));
    }
    EXPECT_EQ(got, expected) << "reads of " << read_size;
    EXPECT_EQ(close_file(*file), 0);
  }
}

TEST_F(RecordFileTest, WriteRecordAppendsCrLfAndTranslatesNothing) {
  auto file = std::make_unique<RecordFile>();
  ASSERT_EQ(open_or_create(*file, path("out")), 0);
  EXPECT_EQ(write_record(*file, make_line("A = 1\r\n\tB"), 9), 0);
  EXPECT_EQ(write_record(*file, make_line("ignored"), 0), 0);
  EXPECT_EQ(write_record(*file, make_line("0+1 ab  "), 4), 0);
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_EQ(get("out"), "A = 1\r\n\tB\r\n\r\n0+1 \r\n");
}

// Records of every length, with text behind the length that must not go out, at every
// place of the buffer as blocks fill; a closed file takes none.
TEST_F(RecordFileTest, WriteRecordTakesExactlyTheColumnsAskedFor) {
  auto file = std::make_unique<RecordFile>();
  ASSERT_EQ(open_or_create(*file, path("out")), 0);
  std::string expected;
  Line line;
  for (int32_t round = 0; expected.size() < 3 * kRecordBlockSize; ++round) {
    for (int32_t n = 0; n <= kLineWidth; n += 1 + round % 5) {
      for (int32_t c = 0; c < kLineWidth; ++c) {
        line[static_cast<size_t>(c)] = static_cast<char>(c < n ? 'a' + (c + round) % 26 : '#');
      }
      ASSERT_EQ(write_record(*file, line, n), 0);
      expected.append(line.data(), static_cast<size_t>(n)).append("\r\n");
    }
  }
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_EQ(write_record(*file, line, 3), EBADF);
  EXPECT_EQ(get("out"), expected);
}

TEST_F(RecordFileTest, ExistingOutputIsKeptUntilTheFirstRecord) {
  put("kept", "old content\r\n");
  put("replaced", "old content that is longer\r\n");
  auto file = std::make_unique<RecordFile>();
  ASSERT_EQ(open_or_create(*file, path("kept")), 0);
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_EQ(get("kept"), "old content\r\n");

  ASSERT_EQ(open_or_create(*file, path("replaced")), 0);
  EXPECT_EQ(write_record(*file, make_line("new"), 3), 0);
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_EQ(get("replaced"), "new\r\n");
}

TEST_F(RecordFileTest, OpeningNamesAndFailures) {
  auto file = std::make_unique<RecordFile>();
  EXPECT_GT(open_existing(*file, path("missing")), 0);
  EXPECT_FALSE(fs::exists(path("missing")));

  // Blanks around a name do not belong to it.
  put("named", "x\n");
  ASSERT_EQ(open_existing(*file, "  " + path("named") + "   "), 0);
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_EQ(close_file(*file), 0);  // closing a closed file does nothing

  // A name longer than 81 characters is used whole.
  const std::string long_name(120, 'n');
  ASSERT_EQ(open_or_create(*file, path(long_name)), 0);
  EXPECT_EQ(close_file(*file), 0);
  EXPECT_TRUE(fs::exists(path(long_name)));

  EXPECT_GT(open_or_create(*file, path("no-such-dir/out")), 0);

  // A folder opens for reading only; reading it and writing it fail.
  fs::create_directory(path("folder"));
  ASSERT_EQ(open_or_create(*file, path("folder")), 0);
  EXPECT_GT(write_record(*file, make_line("x"), 1), 0);
  EXPECT_EQ(close_file(*file), 0);
  ASSERT_EQ(open_existing(*file, path("folder")), 0);
  Line line;
  EXPECT_GT(read_record(*file, line), 0);
  EXPECT_EQ(close_file(*file), 0);
}

TEST_F(RecordFileTest, FinishFilesWritesOutEveryOpenFile) {
  auto first = std::make_unique<RecordFile>();
  auto second = std::make_unique<RecordFile>();
  ASSERT_EQ(open_or_create(*first, path("one")), 0);
  ASSERT_EQ(open_or_create(*second, path("two")), 0);
  EXPECT_EQ(write_record(*first, make_line("1"), 1), 0);
  EXPECT_EQ(write_record(*second, make_line("2"), 1), 0);
  EXPECT_TRUE(finish_files());
  EXPECT_EQ(get("one"), "1\r\n");
  EXPECT_EQ(get("two"), "2\r\n");
  EXPECT_EQ(first->fd, -1);
  EXPECT_EQ(second->fd, -1);
}

}  // namespace
}  // namespace kalvo
