// Line markers through the tools that read them: gfortran, its DWARF line tables (read with
// objdump), gdb and gcov, run against the built kalvo and kalvo-check (KALVO_BINARY and
// KALVO_CHECK_BINARY in the environment name others).
//
// - Generated programs that compile: kalvo's .for and kalvo-check --line-markers' text
//   give the same assembly (gfortran -S, -O0 and -O2, without -g), but for the file name
//   and the line numbers that the run-time library is handed for its messages, which name
//   the .kvx line; with -g every row of the line table names prog.kvx, at the record that
//   the row's .for line came from.
// - A small program under gdb (breakpoints at .kvx lines, the second statement of a ';'
//   line, bt) and gcov (counts at .kvx lines), and gfortran's errors at .kvx lines, also
//   under a path that holds blanks, a double quote and a backslash.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string binary(const char* override_variable, const char* built) {
  if (const char* path = std::getenv(override_variable)) return path;
  return built;
}

const std::string& kalvo() {
  static const std::string path = binary("KALVO_BINARY", KALVO_PATH);
  return path;
}

const std::string& kalvo_check() {
  static const std::string path = binary("KALVO_CHECK_BINARY", KALVO_CHECK_PATH);
  return path;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct Result {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs a shell command in `folder`.
Result run(const fs::path& folder, const std::string& command) {
  Result result;
  // Messages in plain ASCII, whatever the locale of the machine.
  const std::string line =
      "cd " + quoted(folder.string()) + " && { export LC_ALL=C; " + command + "; } 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of its own for each test, removed when the test passes.
class Folder {
 public:
  Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    path_ = fs::temp_directory_path() / ("kalvo-markers-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    if (!testing::Test::HasFailure()) fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs kalvo and kalvo-check --line-markers on prog.kvx in `folder`: prog.for and
// prog.marked.for.
void preprocess(const fs::path& folder) {
  const Result plain = run(folder, quoted(kalvo()) + " prog >console.txt");
  ASSERT_EQ(plain.status, 0) << plain.output << read_file(folder / "console.txt");
  const Result marked =
      run(folder, quoted(kalvo_check()) + " --line-markers prog >prog.marked.for");
  ASSERT_EQ(marked.status, 0) << marked.output;
}

// ---------------------------------------------------------------------------------------
// Generated programs

constexpr const char* kSynonyms =
    "/NPTS/10/\n/ZQDP/DOUBLE PRECISION/\n/ZQPR/PRINT *,/\n/ZQTWO/2.0/\n";

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // A main program and two subroutines as .kvx records; each record ends with LF, some
  // with CR LF.
  std::string program() {
    unit("      PROGRAM MAIN", "      CALL SUB1(X, I); CALL SUB2(Y, J)");
    unit("      SUBROUTINE SUB1(X, I)", "      RETURN");
    unit("      SUBROUTINE SUB2(X, I)", "      CALL SUB1(X, I)");
    return kvx_;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  void record(const std::string& text) {
    std::string line = text;
    if (pick(6) == 0) line += "   ";
    kvx_ += line + (pick(5) == 0 ? "\r\n" : "\n");
  }

  std::string real_expression() {
    static const char* const kTerms[] = {"X", "Y", "Z", "1.5", "ZQTWO", "A(2)", "D", "E"};
    std::string e = kTerms[pick(8)];
    for (int k = pick(3); k > 0; --k) {
      static const char* const kOperators[] = {" + ", " - ", "*"};
      e += kOperators[pick(3)];
      e += kTerms[pick(8)];
    }
    return e;
  }

  std::string integer_expression() {
    static const char* const kTerms[] = {"I", "J", "K", "N", "3", "M(1)", "NPTS"};
    std::string e = kTerms[pick(7)];
    for (int k = pick(3); k > 0; --k)
      e += std::string(pick(2) == 0 ? " + " : "*") + kTerms[pick(7)];
    return e;
  }

  // One statement that may stand on either side of a ';'.
  std::string simple() {
    static const char* const kReals[] = {"X", "Y", "Z", "A(3)", "D"};
    static const char* const kIntegers[] = {"I", "J", "K", "N", "M(2)"};
    switch (pick(6)) {
      case 0:
      case 1:
        return std::string(kReals[pick(5)]) + " = " + real_expression();
      case 2:
        return std::string(kIntegers[pick(5)]) + " = " + integer_expression();
      case 3:
        return "ZQPR " + real_expression() + ", " + integer_expression();
      case 4:
        return "IF (X .GT. " + real_expression() + ") Y = " + real_expression();
      default:
        return "CALL EXTRN(" + std::string(kReals[pick(3)]) + ", " + kIntegers[pick(4)] + ")";
    }
  }

  void statements(int depth) {
    for (int count = 3 + pick(8); count > 0; --count) {
      const std::string six = pick(8) == 0 ? "\t" : "      ";
      switch (pick(14)) {
        case 0: {
          const std::string label = std::to_string(label_ += 10);
          record(six + "WRITE (6, " + label + ") " + real_expression());
          record(std::string(5 - label.size(), ' ') + label + " FORMAT (1X, F10.3)");
          break;
        }
        case 1:
          if (depth < 2) {
            const std::string label = std::to_string(label_ += 10);
            record(six + "DO " + label + " L" + std::to_string(depth) + " = 1, NPTS");
            statements(depth + 1);
            record(std::string(5 - label.size(), ' ') + label + " CONTINUE");
          }
          break;
        case 2:
          if (depth < 2) {
            record(six + "IF (I .LT. " + integer_expression() + ") THEN");
            statements(depth + 1);
            record(six + "ELSE");
            statements(depth + 1);
            record(six + "END IF");
          }
          break;
        case 3:
          // A continuation line that a break mark starts, in fixed or tab form.
          record(six + "Z = " + real_expression() + " +%" + (pick(2) == 0 ? "     1 " : "\t1 ") +
                 real_expression());
          break;
        case 4:
          // A dropped line between an initial line and its continuation line.
          record(six + "Y = " + real_expression() + " +");
          record("*: dropped between the lines of one statement");
          record("     & " + real_expression());
          break;
        case 5:
          record(pick(2) == 0 ? "C     a comment; with a % in it" : "* another one");
          break;
        case 6:
          record("*: a line that kalvo drops; X = 1");
          break;
        case 7:
          record("");
          break;
        default: {
          std::string line = six + simple();
          for (int more = pick(4); more > 0; --more) line += (pick(2) == 0 ? "; " : ";") + simple();
          record(line);
          break;
        }
      }
    }
  }

  void unit(const std::string& first, const std::string& last) {
    record(first);
    record("      INTEGER I, J, K, N, M(NPTS), L0, L1");
    record("      REAL X, Y, Z, A(NPTS)");
    record("      ZQDP D, E");
    record("      X = 1.0; Y = 2.0; Z = 3.0; D = 1.0D0; E = 2.0D0");
    record("      I = 1; J = 2; K = 3; N = 4; M(1) = 1");
    while (kvx_.size() < target_) statements(0);
    target_ += 6000;
    record(last);
    record("      END");
  }

  std::mt19937 random_;
  std::string kvx_;
  int label_ = 0;
  size_t target_ = 6000;
};

// The input record of every line of kalvo's .for, worked out from the records alone: a
// dropped line gives none, a comment one, any other line one more for each ';' and '%'
// (no synonym holds either).
std::vector<int64_t> record_of_line(const std::string& kvx) {
  std::vector<int64_t> records;
  int64_t record = 0;
  for (std::string line : lines_of(kvx)) {
    ++record;
    if (const size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
    if (line.starts_with("*:")) continue;
    int64_t lines = 1;
    if (!line.empty() && line[0] != 'C' && line[0] != 'c' && line[0] != '*') {
      for (const char c : line) lines += c == ';' || c == '%' ? 1 : 0;
    }
    records.insert(records.end(), static_cast<size_t>(lines), record);
  }
  return records;
}

// The record that .for line `line` came from; -1 for no such line.
int64_t record_at(const std::vector<int64_t>& records, int64_t line) {
  return line >= 1 && line <= static_cast<int64_t>(records.size())
             ? records[static_cast<size_t>(line - 1)]
             : -1;
}

// Two lines of assembly of the same code: equal, but that the marked one may name prog.kvx
// where the plain one names prog.for, and a number that the plain one has as a .for line
// may be that line's record.
bool same_code(const std::string& plain, const std::string& marked,
               const std::vector<int64_t>& records) {
  if (plain == marked) return true;
  if (plain.find("\"prog.for\"") != std::string::npos) {
    std::string renamed = plain;
    renamed.replace(renamed.find("\"prog.for\""), 10, "\"prog.kvx\"");
    return renamed == marked;
  }
  size_t p = 0;
  size_t m = 0;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  while (p < plain.size() && m < marked.size()) {
    if (is_digit(plain[p]) && is_digit(marked[m])) {
      size_t p_end = p;
      size_t m_end = m;
      while (p_end < plain.size() && is_digit(plain[p_end])) ++p_end;
      while (m_end < marked.size() && is_digit(marked[m_end])) ++m_end;
      const std::string a = plain.substr(p, p_end - p);
      const std::string b = marked.substr(m, m_end - m);
      if (a != b && record_at(records, std::stoll(a)) != std::stoll(b)) return false;
      p = p_end;
      m = m_end;
      continue;
    }
    if (plain[p++] != marked[m++]) return false;
  }
  return p == plain.size() && m == marked.size();
}

// The rows of a line table that objdump --dwarf=decodedline shows: file, line, address.
struct Row {
  std::string file;
  int64_t line = 0;
  uint64_t address = 0;
};

std::vector<Row> line_table(const std::string& objdump) {
  std::vector<Row> rows;
  for (const std::string& text : lines_of(objdump)) {
    std::istringstream in(text);
    Row row;
    std::string line;
    std::string address;
    if (!(in >> row.file >> line >> address) || address.empty() ||
        (address != "0" && !address.starts_with("0x"))) {
      continue;
    }
    if (line == "-") continue;  // the end of a sequence
    row.line = std::stoll(line);
    row.address = std::stoull(address, nullptr, 16);
    rows.push_back(row);
  }
  return rows;
}

class GeneratedProgram : public testing::TestWithParam<uint32_t> {};

TEST_P(GeneratedProgram, CompilesToTheSameCodeAndItsLineTableNamesTheKvxLines) {
  const Folder folder;
  const fs::path& dir = folder.path();
  Generator generator(GetParam());
  const std::string kvx = generator.program();
  write_file(dir / "prog.kvx", kvx);
  write_file(dir / "kalvo.syn", kSynonyms);
  ASSERT_NO_FATAL_FAILURE(preprocess(dir));
  const std::vector<int64_t> records = record_of_line(kvx);
  const std::string plain = read_file(dir / "prog.for");
  const std::string marked = read_file(dir / "prog.marked.for");

  // Taken out again, the markers leave kalvo's bytes; the compiler, counting, gives every
  // line its record.
  std::string unmarked;
  std::vector<int64_t> counted;
  int64_t next = 1;
  for (size_t from = 0; from < marked.size();) {
    const size_t end = marked.find('\n', from) + 1;
    const std::string line = marked.substr(from, end - from);
    from = end;
    if (line.starts_with("# ") && line.ends_with(" \"prog.kvx\"\r\n")) {
      next = std::stoll(line.substr(2));
      continue;
    }
    unmarked += line;
    counted.push_back(next++);
  }
  ASSERT_EQ(unmarked, plain);
  ASSERT_EQ(counted, records);

  // The same file name in two folders: the assembly names it the same way.
  fs::create_directories(dir / "plain");
  fs::create_directories(dir / "marked");
  fs::copy_file(dir / "prog.for", dir / "plain" / "prog.for");
  fs::copy_file(dir / "prog.marked.for", dir / "marked" / "prog.for");
  for (const char* optimize : {"-O0", "-O2"}) {
    for (const char* side : {"plain", "marked"}) {
      const Result compiled = run(dir / side, std::string("gfortran -S ") + optimize + " -o prog" +
                                                  optimize + ".s prog.for");
      ASSERT_EQ(compiled.status, 0) << side << " " << optimize << ":\n" << compiled.output;
    }
    const std::string name = std::string("prog") + optimize + ".s";
    const std::vector<std::string> a = lines_of(read_file(dir / "plain" / name));
    const std::vector<std::string> b = lines_of(read_file(dir / "marked" / name));
    ASSERT_EQ(a.size(), b.size()) << optimize;
    int differences = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_TRUE(same_code(a[k], b[k], records))
          << optimize << " line " << k + 1 << ":\n  " << a[k] << "\n  " << b[k];
      differences += a[k] != b[k] ? 1 : 0;
    }
    // The run-time library's messages name the .kvx file and its lines.
    EXPECT_GT(differences, 1) << optimize;
  }

  for (const char* side : {"plain", "marked"}) {
    const Result compiled =
        run(dir / side, "gfortran -g -c prog.for && objdump --dwarf=decodedline prog.o >lines.txt");
    ASSERT_EQ(compiled.status, 0) << side << ":\n" << compiled.output;
  }
  const std::vector<Row> plain_rows = line_table(read_file(dir / "plain" / "lines.txt"));
  const std::vector<Row> marked_rows = line_table(read_file(dir / "marked" / "lines.txt"));
  ASSERT_GT(plain_rows.size(), 100u);
  // At every address where a row of either table starts, the line in effect (that of the
  // last row at or before it) is in the marked table the record of the plain table's .for
  // line. The compiler may leave out a row that only repeats the line of the row before,
  // so the statements of a ';' line can share one.
  auto lines_at = [](const std::vector<Row>& rows) {
    std::map<uint64_t, int64_t> at;
    for (const Row& row : rows) at[row.address] = row.line;
    return at;
  };
  const std::map<uint64_t, int64_t> plain_at = lines_at(plain_rows);
  const std::map<uint64_t, int64_t> marked_at = lines_at(marked_rows);
  auto in_effect = [](const std::map<uint64_t, int64_t>& at, uint64_t address) -> int64_t {
    auto it = at.upper_bound(address);
    return it == at.begin() ? -1 : std::prev(it)->second;
  };
  for (const Row& row : plain_rows) ASSERT_EQ(row.file, "prog.for") << row.line;
  for (const Row& row : marked_rows) EXPECT_EQ(row.file, "prog.kvx") << row.line;
  for (const auto& rows : {plain_rows, marked_rows}) {
    for (const Row& row : rows) {
      EXPECT_EQ(in_effect(marked_at, row.address),
                record_at(records, in_effect(plain_at, row.address)))
          << "at 0x" << std::hex << row.address;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedProgram, testing::Range(1u, 9u));

// ---------------------------------------------------------------------------------------
// The debugger, coverage and compiler messages

constexpr const char* kProgram =
    "      PROGRAM P\n"                     // 1
    "      INTEGER I, J, K\n"               // 2
    "*: this line is dropped\n"             // 3
    "      I = 1; J = 2\n"                  // 4
    "      K = I + J\n"                     // 5
    "      DO 10 I = 1, NPTS\n"             // 6
    "      K = K + 1; CALL SUB(K)\n"        // 7
    "   10 CONTINUE\n"                      // 8
    "      PRINT *, K; J = I +%     1 1\n"  // 9
    "      PRINT *, J\n"                    // 10
    "      END\n"                           // 11
    "      SUBROUTINE SUB(N)\n"             // 12
    "      INTEGER N\n"                     // 13
    "      N = N + 2\n"                     // 14
    "      END\n";                          // 15

class SmallProgram : public testing::Test {
 protected:
  void SetUp() override {
    write_file(folder_.path() / "prog.kvx", kProgram);
    write_file(folder_.path() / "kalvo.syn", "/NPTS/3/\n");
    ASSERT_NO_FATAL_FAILURE(preprocess(folder_.path()));
  }
  const fs::path& dir() const { return folder_.path(); }

 private:
  Folder folder_;
};

TEST_F(SmallProgram, GdbStopsAtKvxLinesAndBtNamesThem) {
  const Result built = run(dir(), "gfortran -g -O0 -o prog prog.marked.for");
  ASSERT_EQ(built.status, 0) << built.output;
  const std::string kvx = (fs::canonical(dir()) / "prog.kvx").string();
  const Result gdb = run(dir(),
                         "gdb -batch -nx -ex 'set startup-with-shell off' "
                         "-ex 'break prog.kvx:5' -ex 'break prog.kvx:14' -ex 'break prog.kvx:10' "
                         "-ex run -ex 'print J' "
                         "-ex continue -ex bt -ex 'delete 2' "
                         "-ex continue -ex 'print J' -ex 'print K' ./prog </dev/null");
  ASSERT_EQ(gdb.status, 0) << gdb.output;
  const std::string& out = gdb.output;
  // Each breakpoint is set at the line asked for.
  EXPECT_NE(out.find("Breakpoint 1 at 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("file " + kvx + ", line 5."), std::string::npos) << out;
  EXPECT_NE(out.find("file " + kvx + ", line 14."), std::string::npos) << out;
  EXPECT_NE(out.find("file " + kvx + ", line 10."), std::string::npos) << out;
  // Line 5 is reached with both statements of line 4 done.
  EXPECT_NE(out.find("Breakpoint 1, p () at " + kvx + ":5\n5\t      K = I + J\n$1 = 2\n"),
            std::string::npos)
      << out;
  // SUB is called by the second statement of line 7.
  EXPECT_NE(out.find("Breakpoint 2, sub (n=4) at " + kvx + ":14\n14\t      N = N + 2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("#0  sub (n=4) at " + kvx + ":14\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" in p () at " + kvx + ":7\n"), std::string::npos) << out;
  // Line 10 is reached with the statement split over line 9's second half and its
  // continuation done: J = I + 1 behind the loop.
  EXPECT_NE(
      out.find("Breakpoint 3, p () at " + kvx + ":10\n10\t      PRINT *, J\n$2 = 5\n$3 = 12\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("prog.marked.for"), std::string::npos) << out;
}

TEST_F(SmallProgram, GcovCountsTheKvxLines) {
  const Result built = run(dir(),
                           "gfortran --coverage -O0 -o prog prog.marked.for && ./prog && "
                           "gcov prog-prog.marked.gcda");
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_NE(built.output.find("File 'prog.kvx'"), std::string::npos) << built.output;
  const std::vector<std::string> got = lines_of(read_file(dir() / "prog.kvx.gcov"));
  const std::vector<std::string> want = {
      "        -:    0:Source:prog.kvx",
      "        -:    0:Graph:prog-prog.marked.gcno",
      "        -:    0:Data:prog-prog.marked.gcda",
      "        -:    0:Runs:1",
      "        1:    1:      PROGRAM P",
      "        -:    2:      INTEGER I, J, K",
      "        -:    3:*: this line is dropped",
      "        1:    4:      I = 1; J = 2",
      "        1:    5:      K = I + J",
      "        4:    6:      DO 10 I = 1, NPTS",
      "        3:    7:      K = K + 1; CALL SUB(K)",
      "        1:    8:   10 CONTINUE",
      "        1:    9:      PRINT *, K; J = I +%     1 1",
      "        1:   10:      PRINT *, J",
      "        1:   11:      END",
      "        3:   12:      SUBROUTINE SUB(N)",
      "        -:   13:      INTEGER N",
      "        3:   14:      N = N + 2",
      "        3:   15:      END",
  };
  EXPECT_EQ(got, want);
}

TEST(CompilerMessages, NameTheKvxLine) {
  const Folder folder;
  write_file(folder.path() / "prog.kvx",
             "      PROGRAM P\n"
             "      IMPLICIT NONE\n"
             "      INTEGER I\n"
             "      I = 1; I = ZZ\n"
             "*: dropped\n"
             "      I = YY\n"
             "      I = 2 +\n"
             "*: dropped between an initial line and its continuation\n"
             "     1 WW\n"
             "      END\n");
  ASSERT_NO_FATAL_FAILURE(preprocess(folder.path()));
  const Result compiled = run(folder.path(), "gfortran -c prog.marked.for");
  EXPECT_NE(compiled.status, 0);
  std::vector<std::string> located;
  for (const std::string& line : lines_of(compiled.output)) {
    if (line.starts_with("prog") || line.starts_with("Error")) located.push_back(line);
  }
  const std::vector<std::string> want = {
      "prog.kvx:9:9:",  "Error: Symbol 'ww' at (1) has no IMPLICIT type",
      "prog.kvx:6:12:", "Error: Symbol 'yy' at (1) has no IMPLICIT type",
      "prog.kvx:4:12:", "Error: Symbol 'zz' at (1) has no IMPLICIT type",
  };
  EXPECT_EQ(located, want) << compiled.output;
}

TEST(CompilerMessages, NameAPathWithBlanksQuotesAndBackslashesAsGiven) {
  const Folder folder;
  write_file(
      folder.path() / "prog.kvx",
      "      PROGRAM P\n      IMPLICIT NONE\n      INTEGER I\n      I = 1; I = ZZ\n      END\n");
  const Result marked = run(folder.path(), quoted(kalvo_check()) +
                                               " --line-markers prog --marker-path "
                                               "'/src/my dir/say \"hi\"\\prog.kvx' >prog.f");
  ASSERT_EQ(marked.status, 0) << marked.output;
  const Result compiled = run(folder.path(), "gfortran -c prog.f");
  EXPECT_NE(compiled.status, 0);
  EXPECT_EQ(lines_of(compiled.output).at(0), "/src/my dir/say \"hi\"\\prog.kvx:4:12:")
      << compiled.output;
}

}  // namespace
