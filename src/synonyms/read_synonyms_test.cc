/*
 * Writes a synonym file of 101 lines, reads it through read_synonyms with a listener that records
 * what it is told, and then checks the records, the table and the place where the file stands.
 */
#include "synonyms/read_synonyms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kalvo {
namespace {

struct Seen {
  int32_t number;
  DefinitionLine::Kind kind;
  int32_t entry;
  int32_t code;
  // A copy, since the reader's line refers to a static buffer that the next read overwrites.
  std::string text;
  bool operator==(const Seen&) const = default;
};

class Recorder final : public DefinitionListener {
 public:
  void definition_line(const DefinitionLine& line) override {
    seen.push_back(
        {line.number, line.kind, line.entry, line.code, std::string(line_text(line.text))});
  }
  std::vector<Seen> seen;
};

// Every physical line is told of, numbered as kalvo numbers it; the 101st is left for the
// caller to read, and the file stays open there.
TEST(ReadSynonyms, TellsOfEveryLineAndStopsAfterTheHundredth) {
  using Kind = DefinitionLine::Kind;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kalvo-read-synonyms-" + std::to_string(getpid()));
  std::string text = "* comment\n\n/abc\n/REAL/DOUBLE PRECISION/\n  \n/x//\n/N/M/\n";
  for (int k = 8; k <= 100; ++k) text += "*\n";
  text += "/late/never/\n";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the file is opened for reading.
  std::ofstream(path, std::ios::binary) << text;

  auto file = std::make_unique<RecordFile>();
  auto table = std::make_unique<SynonymTable>();
  // A leftover count, which the reader must reset to 0.
  table->count = 5;
  Recorder recorder;
  ASSERT_EQ(open_existing(*file, path.string()), 0);
  ASSERT_EQ(read_synonyms(*file, *table, &recorder), 0);
  ASSERT_EQ(recorder.seen.size(), 100u);
  const std::vector<Seen> first = {
      {1, Kind::comment, 0, 0, "* comment"},
      {2, Kind::blank, 0, 0, ""},
      {3, Kind::rejected, 0, 2, "/abc"},
      {4, Kind::accepted, 0, 0, "/REAL/DOUBLE PRECISION/"},
      {5, Kind::blank, 0, 0, ""},
      {6, Kind::rejected, 0, 12, "/x//"},
      {7, Kind::accepted, 1, 0, "/N/M/"},
  };
  EXPECT_EQ(std::vector<Seen>(recorder.seen.begin(), recorder.seen.begin() + 7), first);
  EXPECT_EQ(table->count, 2);
  EXPECT_EQ(line_text(table->entries[1].target), "N");

  Line line;
  ASSERT_EQ(read_record(*file, line), 0);
  EXPECT_EQ(line_text(line), "/late/never/");
  EXPECT_EQ(close_file(*file), 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kalvo
