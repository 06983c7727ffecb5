/*
 * Checks the marker text in two independent ways: against the exact expected bytes, and by
 * counting lines as a compiler does and comparing the result with the map that went in. output_of
 * builds text and map together from one list, so they have the same number of lines, and
 * compiler_count reads the marked text back into records. Path quoting and the stop messages are
 * checked with fixed strings.
 */
#include "check/line_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvo {
namespace {

// A .for text of CR LF lines and the map that gives each line its input record.
struct Output {
  std::string text;
  OutputMap map;
};

// Each line gets its CR LF here, so the cases list bare text, and an empty string stands for an
// empty line.
Output output_of(const std::vector<std::pair<int64_t, std::string>>& lines) {
  Output output;
  for (const auto& [record, line] : lines) {
    output.text += line + "\r\n";
    output.map.record_of_line.push_back(record);
    output.map.first_column.push_back(0);
  }
  return output;
}

// The record that the compiler gives each line that is not a marker, counting as it does:
// a marker names the next line, every other line the one after.
std::vector<int64_t> compiler_count(const std::string& marked) {
  // Each line has to end in CR LF, the last one too: the search result is used without a check for
  // npos, and the loop moves on by two characters from it.
  std::vector<int64_t> records;
  int64_t next = 1;
  size_t from = 0;
  while (from < marked.size()) {
    const size_t end = marked.find("\r\n", from);
    const std::string line = marked.substr(from, end - from);
    from = end + 2;
    // Only a marker that names prog.kvx sets the count. The case with other.kvx depends on this:
    // that line is source text and has to take a record of its own.
    if (line.starts_with("# ") && line.ends_with(" \"prog.kvx\"")) {
      // Behind the "# " the number comes first, and stoll stops at the blank in front of the path.
      next = std::stoll(line.substr(2));
      continue;
    }
    records.push_back(next++);
  }
  return records;
}

TEST(LineMarkers, MarksTheStartAndEveryLineTheCompilerWouldMiscount) {
  const std::string p = " \"prog.kvx\"\r\n";
  const struct {
    const char* what;
    std::vector<std::pair<int64_t, std::string>> lines;
    std::string marked;
  } cases[] = {
      {"no line at all", {}, ""},
      {"lines in order need the first marker only",
       {{1, "      X = 1"}, {2, "      Y = 2"}, {3, "      END"}},
       "# 1" + p + "      X = 1\r\n      Y = 2\r\n      END\r\n"},
      {"dropped lines at the start",
       {{3, "      X = 1"}, {4, "      END"}},
       "# 3" + p + "      X = 1\r\n      END\r\n"},
      {"a dropped line in between",
       {{1, "      X = 1"}, {2, "     1 + 2"}, {5, "     2 + 3"}, {6, "      END"}},
       "# 1" + p + "      X = 1\r\n     1 + 2\r\n# 5" + p + "     2 + 3\r\n      END\r\n"},
      {"each further line of a split record",
       {{1, "      A = 1"}, {1, "\tB = 2"}, {1, "\tC = 3"}, {2, "      END"}},
       "# 1" + p + "      A = 1\r\n# 1" + p + "\tB = 2\r\n# 1" + p + "\tC = 3\r\n      END\r\n"},
      {"a split record behind a dropped one, then another drop",
       {{2, "      A = 1"}, {2, "\tB = 2"}, {4, "      END"}},
       "# 2" + p + "      A = 1\r\n# 2" + p + "\tB = 2\r\n# 4" + p + "      END\r\n"},
      {"empty lines, comments and a line that looks like a marker stay as they are",
       {{1, ""}, {2, "C     % ;"}, {2, ""}, {3, "# 9 \"other.kvx\""}, {4, "\t"}},
       "# 1" + p + "\r\nC     % ;\r\n# 2" + p + "\r\n# 9 \"other.kvx\"\r\n\t\r\n"},
      {"a record number of any size",
       {{12345678901, "      END"}},
       "# 12345678901" + p + "      END\r\n"},
  };
  for (const auto& c : cases) {
    const Output output = output_of(c.lines);
    const std::string marked = add_line_markers(output.text, output.map, "\"prog.kvx\"");
    EXPECT_EQ(marked, c.marked) << c.what;
    // The exact text alone could repeat a wrong idea of where markers belong. Counting back shows
    // that they work: for records 2, 2, 4 the markers set the count to 2, 2 and 4 in turn, where
    // plain counting would give 1, 2, 3.
    EXPECT_EQ(compiler_count(marked), output.map.record_of_line) << c.what;
  }
}

TEST(LineMarkers, QuotesThePathAsTheCompilerReadsIt) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"prog.kvx", "\"prog.kvx\""},
      {"/src/my dir/prog.kvx", "\"/src/my dir/prog.kvx\""},
      {"C:\\src\\prog.kvx", "\"C:\\\\src\\\\prog.kvx\""},
      {"say \"hi\".kvx", "\"say \\\"hi\\\".kvx\""},
      {"pr\xc3\xa9og\t.kvx", "\"pr\xc3\xa9og\t.kvx\""},
      {"a\nb.kvx", std::nullopt},
      {"a\rb.kvx", std::nullopt},
  };
  for (const auto& [path, quoted] : cases) EXPECT_EQ(quote_marker_path(path), quoted) << path;
}

// Six digits are the widest record that still fits, and the seventh turns the whole field into
// asterisks.
TEST(LineMarkers, StopMessagesAreKalvos) {
  EXPECT_EQ(kalvo_stop_message(7, 2000), "Line     7 truncated when synonyms are being applied.");
  EXPECT_EQ(kalvo_stop_message(123456, 2001), "Line123456 truncated when substituting EOL.");
  EXPECT_EQ(kalvo_stop_message(1234567, 2000),
            "Line****** truncated when synonyms are being applied.");
}

}  // namespace
}  // namespace kalvo
