#include "check/translate_messages.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kalvo {
namespace {

// Appends one output line to the map: `columns` lists the input column of each column,
// 0 where none maps back.
void add_line(OutputMap& map, int64_t record, std::initializer_list<int32_t> columns) {
  map.record_of_line.push_back(record);
  map.column_of.insert(map.column_of.end(), columns);
  map.first_column.push_back(static_cast<int32_t>(map.column_of.size()));
}

// prog.kvx:                        prog.for:
//   1       PROGRAM P              1       PROGRAM P
//   2       X = 1; Y = 2           2       X = 1
//                                  3 <TAB>Y = 2
//   3       Z = NPTS + 3           4       Z = 1000 + 3
//   4 (kalvo stopped here)
struct Example {
  OutputMap map;
  std::string for_text = "      PROGRAM P\r\n      X = 1\r\n\tY = 2\r\n      Z = 1000 + 3\r\n";
  MessageTranslation translation;

  Example() {
    add_line(map, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    add_line(map, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    add_line(map, 2, {0, 14, 15, 16, 17, 18});
    add_line(map, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 15, 16, 17, 18});
    translation = make_message_translation("prog", map, for_text, "/home/user/src");
  }

  std::string translate(std::string_view message) const {
    std::string out = "kept";
    translate_message_line(message, translation, out);
    return out.substr(4);
  }
};

TEST(TranslateMessageLine, RewritesTheLocationsThatMapBack) {
  const Example example;
  const struct {
    const char* message;
    const char* expected;
  } cases[] = {
      // gfortran's heading line, and its one-line form.
      {"prog.for:2:7:", "prog.kvx:2:7:"},
      {"prog.for:2:7: Warning: Unused variable 'x' declared at (1)",
       "prog.kvx:2:7: Warning: Unused variable 'x' declared at (1)"},
      // The tab that a ';' became reaches column 6, so Y stands in the compiler's column 7.
      {"prog.for:3:7:", "prog.kvx:2:14:"},
      {"prog.for:3:10: Error: x", "prog.kvx:2:17: Error: x"},
      // Columns that do not map back are left out: the tab, text a synonym put in, and
      // columns behind the text, where gfortran points at the end of a statement.
      {"prog.for:3:1:", "prog.kvx:2:"},
      {"prog.for:3:6: Error: x", "prog.kvx:2: Error: x"},
      {"prog.for:4:12:", "prog.kvx:3:"},
      {"prog.for:4:72: Error: Syntax error", "prog.kvx:3: Error: Syntax error"},
      {"prog.for:2:99999999999:", "prog.kvx:2:"},
      // A range keeps its columns only when both ends map back.
      {"prog.for:4:8-10:", "prog.kvx:3:8-10:"},
      {"prog.for:4:9-12:", "prog.kvx:3:"},
      // A line alone, as the linker gives it, and the ends of the message.
      {"prog.for:2: undefined reference to `foo_'", "prog.kvx:2: undefined reference to `foo_'"},
      {"prog.for:4", "prog.kvx:3"},
      {"prog.for:4:", "prog.kvx:3:"},
      {"prog.for:4:x", "prog.kvx:3:x"},
      // The other spellings of the name, each kept.
      {"./prog.for:1:7:", "./prog.kvx:1:7:"},
      {"/home/user/src/prog.for:3: undefined reference to `foo_'",
       "/home/user/src/prog.kvx:2: undefined reference to `foo_'"},
      {"/usr/bin/ld: /home/user/src/prog.for:3: undefined",
       "/usr/bin/ld: /home/user/src/prog.kvx:2: undefined"},
      // Inside a message, behind a blank, a quote or a bracket; every location of a line.
      {"In file included from prog.for:2:", "In file included from prog.kvx:2:"},
      {"see (prog.for:1:7) and 'prog.for:3:7'", "see (prog.kvx:1:7) and 'prog.kvx:2:14'"},
      {"prog.for:1:1: note: prog.for:4:8: here", "prog.kvx:1:1: note: prog.kvx:3:8: here"},
      // The run-time library's place of an error or warning, with the unit of one of
      // input or output behind it, in every spelling of the name.
      {"At line 4 of file prog.for", "At line 3 of file prog.kvx"},
      {"At line 3 of file prog.for (unit = 5, file = 'stdin')",
       "At line 2 of file prog.kvx (unit = 5, file = 'stdin')"},
      {"At line 3 of file /home/user/src/prog.for", "At line 2 of file /home/user/src/prog.kvx"},
      {"At line 1 of file ./prog.for, At line 4 of file prog.for",
       "At line 1 of file ./prog.kvx, At line 3 of file prog.kvx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(example.translate(c.message), c.expected);
  }
}

TEST(TranslateMessageLine, LeavesEverythingElseAsItCame) {
  const Example example;
  const char* const unchanged[] = {
      "",
      "Error: Syntax error in expression at (1)",
      "f951: Warning: Nonconforming tab character in column 1 of line 3 [-Wtabs]",
      "f951: Error: Unexpected end of file in \xE2\x80\x98prog.for\xE2\x80\x99",
      "/usr/bin/ld: prog.o: in function `MAIN__':",
      "prog.for:(.text+0x1c): undefined reference to `foo_'",
      // Lines behind the map (kalvo stopped before them) and lines that cannot exist.
      "prog.for:5:1: Error: x",
      "prog.for:0:1:",
      "prog.for:1234567890123456789012:1:",
      // Other files: another name, the same name in another folder, another extension.
      "xprog.for:1:7:",
      "sub/prog.for:1:7:",
      "/tmp/prog.for:1:7:",
      "prog.f:1:7:",
      "prog.kvx:1:7:",
      "prog.for.for:1:7:",
      // Run-time places behind the map, of other files, or that are none.
      "At line 5 of file prog.for",
      "At line 0 of file prog.for",
      "At line 2 of file xprog.for",
      "At line 2 of file sub/prog.for",
      "At line 2 of file prog.fortran",
      "At line 2 of file prog.f",
      "At line two of file prog.for",
      "At line 2 in file prog.for",
      "XAt line 2 of file prog.for",
      // Source excerpts quote the .for file, line number and caret included.
      "    3 |         Y = 2",
      "      |          1",
      "    2 | X = 'prog.for:2:7'",
      "......",
  };
  for (const char* message : unchanged) {
    SCOPED_TRACE(message);
    EXPECT_EQ(example.translate(message), message);
  }
}

TEST(TranslateMessageLine, WithoutAMapCopiesTheLine) {
  const MessageTranslation nothing;
  std::string out;
  translate_message_line("prog.for:1:1:", nothing, out);
  EXPECT_EQ(out, "prog.for:1:1:");
}

TEST(MakeMessageTranslation, SpellingsAndLines) {
  OutputMap map;
  const auto relative = make_message_translation("src/prog", map, "A\r\n\r\nB\nC", "/work/");
  EXPECT_EQ(relative.spellings,
            (std::vector<std::string>{"src/prog", "./src/prog", "/work/src/prog"}));
  EXPECT_EQ(relative.for_lines, (std::vector<std::string_view>{"A", "", "B", "C"}));
  EXPECT_EQ(make_message_translation("/abs/prog", map, "", "/work").spellings,
            std::vector<std::string>{"/abs/prog"});
  EXPECT_EQ(make_message_translation("C:\\src\\prog", map, "", "C:\\work").spellings,
            std::vector<std::string>{"C:\\src\\prog"});
  EXPECT_EQ(make_message_translation("prog", map, "", "C:\\work").spellings,
            (std::vector<std::string>{"prog", "./prog", ".\\prog", "C:\\work\\prog"}));
  EXPECT_EQ(make_message_translation("prog", map, "", "C:\\").spellings,
            (std::vector<std::string>{"prog", "./prog", ".\\prog", "C:\\prog"}));
  EXPECT_EQ(make_message_translation("prog", map, "", "").spellings,
            (std::vector<std::string>{"prog", "./prog"}));
  EXPECT_TRUE(make_message_translation("prog", map, "", "").for_lines.empty());
}

TEST(ByteColumnOf, ATabInColumnsOneToSixReachesColumnSix) {
  const struct {
    const char* line;
    int32_t compiler_column;
    int32_t byte_column;
  } cases[] = {
      {"      X = 1", 7, 7},
      {"      X = 1", 11, 11},
      {"      X = 1", 12, 0},
      {"\tX = 1", 1, 1},
      {"\tX = 1", 6, 1},
      {"\tX = 1", 7, 2},
      {"  \tX", 2, 2},
      {"  \tX", 3, 3},
      {"  \tX", 7, 4},
      {"\t\tX", 7, 2},
      {"\t\tX", 8, 3},
      {"10\tX", 7, 4},
      {" \t X", 7, 3},
      {"     \tX", 7, 7},
      {"      X =\t1", 11, 11},
      {"X", 0, 0},
      {"", 1, 0},
      {"\xC3\xA9X", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.line << "\" " << c.compiler_column);
    EXPECT_EQ(byte_column_of(c.line, c.compiler_column), c.byte_column);
  }
}

std::string through_files(const std::string& input, const MessageTranslation& translation) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  EXPECT_TRUE(translate_messages(in, out, translation));
  std::rewind(out);
  std::string result;
  for (int c; (c = std::getc(out)) != EOF;) result += static_cast<char>(c);
  std::fclose(in);
  std::fclose(out);
  return result;
}

TEST(TranslateMessages, KeepsEachLineEnd) {
  const Example example;
  EXPECT_EQ(through_files("", example.translation), "");
  EXPECT_EQ(through_files("prog.for:2:7:\n\n    2 |       X = 1\nError\n", example.translation),
            "prog.kvx:2:7:\n\n    2 |       X = 1\nError\n");
  EXPECT_EQ(through_files("prog.for:3:7: E\r\nprog.for:2:7:\r\n", example.translation),
            "prog.kvx:2:14: E\r\nprog.kvx:2:7:\r\n");
  EXPECT_EQ(through_files("x\rprog.for:1:1:", example.translation), "x\rprog.for:1:1:");
  EXPECT_EQ(through_files("prog.for:1:1:", example.translation), "prog.kvx:1:1:");
  EXPECT_EQ(through_files(std::string("a\0b\nprog.for:1:1\r", 15), example.translation),
            std::string("a\0b\nprog.kvx:1:1\r", 15));
  const std::string long_line(100000, 'x');
  EXPECT_EQ(through_files(long_line + "\n" + long_line, example.translation),
            long_line + "\n" + long_line);
}

TEST(TranslateMessages, HandsEachLineOnBeforeTheInputEnds) {
  const Example example;
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  std::FILE* in = fdopen(input[0], "r");
  std::FILE* out = fdopen(output[1], "w");
  std::thread copier([&] { translate_messages(in, out, example.translation); });
  ASSERT_EQ(write(input[1], "prog.for:3:7: E\n", 16), 16);
  pollfd ready{output[0], POLLIN, 0};
  const bool arrived = poll(&ready, 1, 10000) == 1;
  char received[64] = {};
  if (arrived) {
    EXPECT_EQ(read(output[0], received, sizeof received), 17);
  }
  close(input[1]);
  copier.join();
  std::fclose(in);
  std::fclose(out);
  close(output[0]);
  ASSERT_TRUE(arrived) << "the line did not arrive while the input was still open";
  EXPECT_STREQ(received, "prog.kvx:2:14: E\n");
}

TEST(TranslateMessages, TellsOfAFailedWrite) {
  const Example example;
  std::FILE* in = std::tmpfile();
  std::fputs("prog.for:1:1:\n", in);
  std::rewind(in);
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(translate_messages(in, full, example.translation));
  std::fclose(full);
  std::fclose(in);
}

// Cases of real compiler output, one folder each (see tests/translate/capture): the .kvx
// and .for files, what gfortran said of the .for file (`messages`), the folder it ran in
// (`directory`), the map of the .for file (`map`: a line "RECORD: COLUMNS" for each .for
// line, COLUMNS made of input columns "a", runs "a-b" and "+n" for n columns that map
// back to none) and the translated messages (`expected`).
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

OutputMap read_map(const std::string& text) {
  OutputMap map;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string item;
    words >> item;
    map.record_of_line.push_back(std::stoll(item));
    while (words >> item) {
      if (item[0] == '+') {
        map.column_of.insert(map.column_of.end(), std::stoul(item.substr(1)), 0);
        continue;
      }
      const size_t dash = item.find('-');
      const int32_t first = std::stoi(item.substr(0, dash));
      const int32_t last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
      for (int32_t column = first; column <= last; ++column) map.column_of.push_back(column);
    }
    map.first_column.push_back(static_cast<int32_t>(map.column_of.size()));
  }
  return map;
}

TEST(TranslateMessages, RealCompilerOutput) {
  const std::filesystem::path cases = KALVO_TRANSLATE_CASES;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cases)) {
    const std::filesystem::path dir = entry.path();
    SCOPED_TRACE(dir.filename().string());
    std::filesystem::path kvx;
    for (const auto& file : std::filesystem::directory_iterator(dir))
      if (file.path().extension() == ".kvx") kvx = file.path();
    ASSERT_FALSE(kvx.empty());
    const std::string name = kvx.stem().string();
    const std::string for_text = read_file(dir / (name + ".for"));
    std::string directory = read_file(dir / "directory");
    while (!directory.empty() && directory.back() == '\n') directory.pop_back();

    const OutputMap map = read_map(read_file(dir / "map"));
    const MessageTranslation translation = make_message_translation(name, map, for_text, directory);
    // The map must describe this .for file, column for column.
    ASSERT_EQ(static_cast<size_t>(map.lines()), translation.for_lines.size());
    for (int64_t line = 1; line <= map.lines(); ++line) {
      const auto k = static_cast<size_t>(line - 1);
      EXPECT_EQ(static_cast<size_t>(map.first_column[k + 1] - map.first_column[k]),
                translation.for_lines[k].size())
          << "line " << line;
    }
    EXPECT_EQ(through_files(read_file(dir / "messages"), translation), read_file(dir / "expected"));
    ++count;
  }
  EXPECT_GE(count, 4);
}

}  // namespace
}  // namespace kalvo
