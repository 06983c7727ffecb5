// Hostile files, made at run time: random bytes as the input and as kalvo.syn, one line of
// 10 MiB, nothing but CR bytes or Ctrl-Z bytes, lines of ";" that expand past column 255.
// Each run ends normally or with its defined stop code, shows exactly what the plain
// model of the program shows, writes exactly its output, and leaves the files it read as
// they were, modification time included.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "child_run.h"
#include "reference.h"

namespace kalvo::stress {
namespace {

std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Random bytes without separators and break marks, so that the run gets through them all
// rather than stopping at the first long line that holds one.
std::string random_bytes_without_marks(size_t n, uint32_t seed) {
  std::string bytes = random_bytes(n, seed);
  for (char& c : bytes) {
    if (c == ';' || c == '%') c = 'x';
  }
  return bytes;
}

// Random bytes in lines that start like definitions, so that some of them are accepted.
std::string random_definitions(size_t lines, uint32_t seed) {
  std::mt19937 engine(seed);
  std::string bytes;
  for (size_t i = 0; i < lines; ++i) {
    bytes += '/';
    const size_t n = engine() % 40;
    for (size_t k = 0; k < n; ++k) bytes += static_cast<char>(engine() & 0xFF);
    bytes += '\n';
  }
  return bytes;
}

std::string repeated(const std::string& line, size_t times) {
  std::string out;
  out.reserve(line.size() * times);
  for (size_t i = 0; i < times; ++i) out += line;
  return out;
}

struct HostileCase {
  const char* name;
  std::function<std::string()> synonyms;  // null: no kalvo.syn
  std::function<std::string()> input;
  int status;  // the stop this input must end in
};

const HostileCase kCases[] = {
    {"RandomInput", nullptr, [] { return random_bytes(1 << 20, 1); }, 209},
    {"RandomInputWithoutMarks", nullptr, [] { return random_bytes_without_marks(1 << 20, 6); }, 0},
    {"RandomInputAndSynonyms", [] { return random_bytes(1 << 16, 2); },
     [] { return random_bytes(1 << 20, 3); }, -1},
    {"RandomSynonymsOnInputWithoutMarks", [] { return random_bytes(1 << 16, 7); },
     [] { return random_bytes_without_marks(1 << 20, 8); }, -1},
    {"RandomDefinitionsOnRandomInput", [] { return random_definitions(100, 4); },
     [] { return random_bytes(1 << 20, 5); }, -1},
    {"OneLineOf10MiB", nullptr,
     [] { return "      CALL F(" + std::string(10 << 20, 'A') + ")\r\n      END\r\n"; }, 0},
    {"OneLineOf10MiBWithoutLineEnd", nullptr,
     [] { return "      X = 1; " + std::string(10 << 20, ';'); }, 209},
    {"OnlyCarriageReturns", nullptr, [] { return std::string(1 << 20, '\r'); }, 0},
    {"OnlyCtrlZ", nullptr, [] { return std::string(1 << 20, '\x1a'); }, 0},
    {"OnlyNuls", nullptr, [] { return std::string(1 << 20, '\0'); }, 0},
    {"OnlyLineFeeds", nullptr, [] { return std::string(100000, '\n'); }, 0},
    {"SemicolonsPastColumn255OnFirstLine", nullptr,
     [] { return repeated(std::string(255, ';') + "\r\n", 1000); }, 209},
    {"SemicolonsBehindAGrowingSynonym", [] { return std::string("/;/;;;;/\n"); },
     [] { return repeated(std::string(100, ';') + "\n", 100); }, 208},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, EndsAsThePlainModelSaysAndLeavesTheInputAlone) {
  const HostileCase& c = GetParam();
  Scratch scratch(c.name);
  const std::string input = c.input();
  const std::string synonyms = c.synonyms ? c.synonyms() : std::string();
  write_file(scratch.path() / "prog.kvx", input);
  age(scratch.path() / "prog.kvx");
  if (c.synonyms) {
    write_file(scratch.path() / "kalvo.syn", synonyms);
    age(scratch.path() / "kalvo.syn");
  }
  const FileState input_before = file_state(scratch.path() / "prog.kvx");
  const FileState synonyms_before = file_state(scratch.path() / "kalvo.syn");

  const ChildResult result = run_child(setup_in(scratch.path()));
  const reference::Run expected = reference::run(c.synonyms ? &synonyms : nullptr, input);

  EXPECT_EQ(result.signal, 0);
  if (c.status >= 0) {
    EXPECT_EQ(result.status, c.status);
  }
  EXPECT_TRUE(result.status == 0 || result.status == 208 || result.status == 209) << result.status;
  EXPECT_EQ(result.status, expected.status);
  EXPECT_TRUE(result.console == expected.console) << difference(expected.console, result.console);
  EXPECT_EQ(result.error, "");
  const std::string output = read_file(scratch.path() / "prog.for");
  EXPECT_TRUE(output == expected.output) << difference(expected.output, output);
  EXPECT_TRUE(file_state(scratch.path() / "prog.kvx") == input_before);
  EXPECT_TRUE(file_state(scratch.path() / "kalvo.syn") == synonyms_before);
}

INSTANTIATE_TEST_SUITE_P(Stress, HostileFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvo::stress
