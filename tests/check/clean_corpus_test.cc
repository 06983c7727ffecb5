// Clean real code gives nothing: idiomatic fixed-form FORTRAN 77 (labels, continuation
// lines in fixed and tab form, sequence numbers, '!' comments, character constants with
// doubled apostrophes and quotes, Hollerith constants in FORMAT, DATA, CALL and IF,
// names such as BACH and X1H) is rewritten into the dialect: statements joined with ';',
// long texts abbreviated with synonyms that restore them, among entries that change
// nothing. The checker's default checks
// must find nothing, and kalvo's output as the checker computed it must be the original
// program again, with the joined statements in tab form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "check/report.h"
#include "check/write_report.h"
#include "io/record_file.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;

// A text of the original program and the short form the .kvx file holds instead.
struct Abbreviation {
  const char* original;
  const char* placeholder;
};

constexpr Abbreviation kAbbreviations[] = {
    {"DOUBLE PRECISION", "ZQDP"},
    {"3.14159265358979D0", "ZQPI"},
    {"FORMAT (", "ZQFM("},
    {"WRITE (6,", "ZQWR("},
    {"CHARACTER*12", "ZQCH12"},
    {"1.0D-12", "ZQEPS"},
    {"SUBROUTINE", "ZQSUB"},
    {"PARAMETER", "ZQPAR"},
    // Entries that change nothing, kept so that a shared file has every name.
    {"IF", "IF"},
    {" =", " ="},
    {"0", "0"},
};

// One line of the original program, and how the dialect may treat it.
struct SourceLine {
  std::string text;
  bool joinable = false;    // a whole statement without label or trailing comment
  bool may_follow = false;  // may be joined behind another statement
  bool sequence = false;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string name() {
    static const char* const kNames[] = {"X", "Y",   "ALPHA", "BETA", "BACH", "X1H",
                                         "H", "H2O", "NPTS",  "TEMP", "I",    "J",
                                         "K", "N",   "XNEW",  "YOLD", "SUM",  "HH"};
    return kNames[pick(sizeof kNames / sizeof kNames[0])];
  }

  std::string number() {
    switch (pick(4)) {
      case 0:
        return std::to_string(pick(1000));
      case 1:
        return std::to_string(pick(100)) + "." + std::to_string(pick(100));
      case 2:
        return "1.0E" + std::to_string(pick(10));
      default:
        return "2.5D0";
    }
  }

  std::string expression() {
    std::string e = pick(3) == 0 ? number() : name();
    for (int k = pick(3); k > 0; --k) {
      static const char* const kOperators[] = {" + ", " - ", "*", "/", " ** "};
      e += kOperators[pick(5)];
      e += pick(3) == 0 ? number() : name();
    }
    return e;
  }

  // One statement or a small group of lines, appended to `out`.
  void block(std::vector<SourceLine>& out) {
    const std::string six = "      ";
    auto statement = [&](const std::string& text, bool joinable = true) {
      SourceLine line{six + text, joinable, joinable, false};
      // Some lines keep the tab form.
      if (pick(8) == 0) line.text = "\t" + text;
      out.push_back(line);
    };
    auto labelled = [&](const std::string& text) {
      const std::string label = std::to_string(10 + pick(989));
      out.push_back({std::string(5 - label.size(), ' ') + label + " " + text, true, false, false});
    };
    switch (pick(23)) {
      case 0:
        statement(name() + " = " + expression());
        break;
      case 1:
        statement("IF (" + name() + " .GT. " + number() + ") " + name() + " = " + expression());
        break;
      case 2:
        statement("CALL SUB(" + name() + ", 3HABC, 'A!B')");
        break;
      case 3:
        statement("PRINT *, 'IT''S DONE', \"SAY \"\"HI\"\"\"");
        break;
      case 4:
        labelled("FORMAT (1X, 5HVALUE, F10.3, 4H'!'')");
        break;
      case 5:
        labelled("FORMAT(1H1, 10X, 'TITLE, NOT SPLIT'/1X, 2HA!)");
        break;
      case 6:
        statement("DATA " + name() + " /1H'/");
        break;
      case 7:
        statement("IF (" + name() + " .EQ. 1H') " + name() + " = 1");
        break;
      case 8:
        statement("IF (N.EQ.1H!) X1H = 2.0");
        break;
      case 9:
        statement("DOUBLE PRECISION " + name() + ", " + name());
        break;
      case 10:
        statement(name() + " = 3.14159265358979D0 * " + name());
        break;
      case 11:
        statement("WRITE (6,100) " + name() + ", " + name());
        break;
      case 12:
        statement("CHARACTER*12 BACH2, H1");
        break;
      case 13:
        statement(name() + " = " + name() + " ! note, no split here");
        out.back().joinable = false;
        break;
      case 14:
        // A constant that a continuation line closes.
        out.push_back({six + "PRINT *, 'A LONG MESSAGE THAT GOES ON", false, false, false});
        out.push_back({"     $ IN THE NEXT LINE!'", true, false, false});
        break;
      case 15:
        out.push_back({six + name() + " = " + expression(), false, true, false});
        out.push_back({"     1   + " + expression(), true, false, false});
        break;
      case 16:
        out.push_back({"\t" + name() + " = " + expression(), false, true, false});
        out.push_back({"\t1 + " + expression(), true, false, false});
        break;
      case 17: {
        // Sequence numbers in columns 73 to 80.
        std::string text = six + name() + " = " + expression();
        if (pick(2) == 0) text = six + "DOUBLE PRECISION " + name();
        text.resize(72, ' ');
        text += "MAIN" + std::to_string(1000 + pick(9000));
        out.push_back({text, false, false, true});
        break;
      }
      case 18:
        out.push_back({"C     A COMMENT; IT IS COPIED AS IT STANDS", false, false, false});
        break;
      case 19:
        out.push_back({"*     ANOTHER ONE, 100% AS IT IS", false, false, false});
        break;
      case 20:
        statement("IF (" + name() + " .LT. 1.0D-12) GO TO 10");
        break;
      case 21:
        // Assignments lined up on their '='.
        statement(name() + "    = " + expression());
        break;
      default:
        statement("CALL F(1HA, 2HBC, 3H!'!)", false);
        break;
    }
  }

 private:
  std::mt19937 random_;
};

std::string abbreviate(std::string text) {
  for (const Abbreviation& a : kAbbreviations) {
    const std::string from = a.original;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), a.placeholder);
      at += std::string(a.placeholder).size();
    }
  }
  return text;
}

std::string rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The statement text of a line in fixed or tab form: what follows columns 1 to 6.
std::string statement_text(const std::string& line) {
  return line[0] == '\t' ? line.substr(1) : line.substr(6);
}

struct Program {
  std::string kvx;
  std::vector<std::string> expected;  // the output lines, trailing blanks dropped
  std::vector<bool> has_sequence;
};

Program rewrite(const std::vector<SourceLine>& lines, Generator& random) {
  Program program;
  for (size_t k = 0; k < lines.size(); ++k) {
    const SourceLine& line = lines[k];
    const bool comment = line.text[0] == 'C' || line.text[0] == '*';
    std::string kvx = comment ? line.text : abbreviate(line.text);
    if (line.sequence) {
      // The statement part shrinks; the sequence field stays in columns 73 to 80.
      std::string statement = rtrim(abbreviate(rtrim(line.text.substr(0, 72))));
      statement.resize(72, ' ');
      kvx = statement + line.text.substr(72);
    }
    program.expected.push_back(rtrim(line.text));
    program.has_sequence.push_back(line.sequence);
    // Join the statements that may follow, one to three of them.
    for (int more = random.pick(3); line.joinable && more > 0 && k + 1 < lines.size() &&
                                    lines[k + 1].may_follow && lines[k].joinable;
         --more) {
      ++k;
      kvx += random.pick(2) == 0 ? "; " : ";";
      kvx += abbreviate(statement_text(lines[k].text));
      program.expected.push_back(rtrim("\t" + statement_text(lines[k].text)));
      program.has_sequence.push_back(false);
    }
    program.kvx += kvx + "\n";
  }
  return program;
}

// The output lines of kalvo's .for text.
std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

// Checks `programs` against the synonym file `synonyms` with the default checks: kalvo's
// output as the checker computed it must be each program's expected lines, and the
// report must be empty.
void expect_clean(const std::string& synonyms, int32_t entries,
                  const std::vector<Program>& programs, const std::string& tag) {
  const fs::path folder =
      fs::temp_directory_path() / ("kalvo-" + tag + "-" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "kalvo.syn", std::ios::binary);
    out << synonyms;
  }
  static RecordFile file;
  static SynonymTable table;
  SynonymFile synonym_file;
  synonym_file.source.name = "kalvo.syn";
  Report report;
  ASSERT_EQ(open_existing(file, (folder / "kalvo.syn").string()), 0);
  ASSERT_EQ(check_synonym_file(file, table, synonym_file, default_checks(), report), 0);
  (void)close_file(file);
  ASSERT_EQ(table.count, entries);

  const CheckSettings settings;
  const auto checker = std::make_unique<InputChecker>(table, settings);
  std::vector<std::string> names{"kalvo.syn"};
  for (size_t p = 0; p < programs.size(); ++p) {
    const Program& program = programs[p];
    const std::string name = "prog" + std::to_string(p + 1) + ".kvx";
    {
      std::ofstream out(folder / name, std::ios::binary);
      out << program.kvx;
    }
    names.push_back(name);
    ASSERT_EQ(open_existing(file, (folder / name).string()), 0);
    KalvoOutput output;
    ASSERT_EQ(checker->check(file, static_cast<int32_t>(names.size() - 1), &report, &output), 0);
    (void)close_file(file);

    EXPECT_EQ(output.stop_record, 0) << name;
    const std::vector<std::string> got = output_lines(output.text);
    ASSERT_EQ(got.size(), program.expected.size()) << name;
    for (size_t k = 0; k < got.size(); ++k) {
      std::string line = got[k];
      // A sequence field has moved right with the synonyms in front of it.
      if (program.has_sequence[k]) {
        ASSERT_GE(line.size(), 80u) << name << " line " << k + 1;
        line = rtrim(line.substr(0, line.size() - 8)) + "|" + line.substr(line.size() - 8);
        const std::string& want = program.expected[k];
        EXPECT_EQ(line, rtrim(want.substr(0, 72)) + "|" + want.substr(72))
            << name << " line " << k + 1;
      } else {
        EXPECT_EQ(line, program.expected[k]) << name << " line " << k + 1;
      }
    }
  }

  report.sort();
  ReportSetup setup;
  setup.files = names;
  setup.synonyms = &synonym_file.source;
  EXPECT_EQ(gcc_report(report, setup), "");
  if (!::testing::Test::HasFailure() && std::getenv("KALVO_KEEP_CORPUS") == nullptr) {
    fs::remove_all(folder);
  }
}

TEST(CleanCorpus, GivesNoFindingAndKalvosOutputIsTheOriginal) {
  std::string synonyms = "* The long texts of the programs\n";
  for (const Abbreviation& a : kAbbreviations) {
    synonyms += std::string("/") + a.placeholder + "/" + a.original + "/\n";
  }
  std::vector<Program> programs;
  int64_t total_lines = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Generator random(seed);
    std::vector<SourceLine> lines{{"C     PROGRAM " + std::to_string(seed), false, false, false}};
    while (lines.size() < 1000) random.block(lines);
    lines.push_back({"      END", true, true, false});
    programs.push_back(rewrite(lines, random));
    total_lines += static_cast<int64_t>(programs.back().expected.size());
  }
  EXPECT_GE(total_lines, 40000);
  expect_clean(synonyms, static_cast<int32_t>(std::size(kAbbreviations)), programs, "clean-corpus");
}

// Long descriptive names in the sources that synonyms shorten to the program's own
// six-character ones: a source line may run past column 72, across it without a gap and
// end anywhere, and comes back under it in the output.
struct LongName {
  const char* long_name;
  const char* name;
};

constexpr LongName kLongNames[] = {
    {"NUMBEROFROWS", "M"},       {"NUMBEROFCOLUMNS", "N"},   {"LEADINGDIMENSION", "LDA"},
    {"SCALINGFACTOR", "ALPHA"},  {"SECONDSCALAR", "BETA"},   {"ACCUMULATOR", "TEMP"},
    {"MATRIXENTRIES", "A"},      {"VECTORENTRIES", "X"},     {"RESULTENTRIES", "Y"},
    {"ROWINDEX", "I"},           {"COLUMNINDEX", "J"},       {"STRIDEOFX", "INCX"},
    {"STRIDEOFY", "INCY"},       {"FIRSTINDEX", "KX"},       {"WORKSPACE", "WORK"},
    {"ERRORCODE", "INFO"},       {"TRANSPOSED", "TRANS"},    {"LARGESTVALUE", "XMAX"},
    {"MACHINEPRECISION", "EPS"}, {"ITERATIONCOUNT", "ITER"},
};

class LongNameGenerator {
 public:
  explicit LongNameGenerator(uint32_t seed) : random_(seed) {}

  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  const LongName& name() { return kLongNames[pick(std::size(kLongNames))]; }

  // A statement of `pieces` pieces, in its long and its short form: the short form fits
  // into columns 7 to 72.
  void statement(std::string& kvx, std::string& original) {
    auto both = [&](const std::string& text) {
      kvx += text;
      original += text;
    };
    auto named = [&] {
      const LongName& n = name();
      kvx += n.long_name;
      original += n.name;
    };
    auto element = [&] {
      named();
      if (pick(2) == 0) return;
      both("(");
      named();
      if (pick(2) == 0) {
        both(",");
        named();
      }
      both(")");
    };
    auto operand = [&] {
      if (pick(4) == 0) {
        both(std::to_string(pick(2) == 0 ? pick(10) : pick(100000)));
      } else {
        element();
      }
    };
    static const char* const kOperators[] = {" + ", " - ", "*", "/", " * ", "+", "-"};
    const int terms = 1 + pick(6);
    switch (pick(5)) {
      case 0:
        both("CALL DAXPY(");
        for (int k = 0; k < terms; ++k) {
          if (k > 0) both(pick(2) == 0 ? ", " : ",");
          operand();
        }
        both(")");
        return;
      case 1:
        both("DO 10 ");
        named();
        both(" = ");
        operand();
        both(", ");
        operand();
        return;
      case 2:
        both("IF (");
        element();
        both(pick(2) == 0 ? " .LE. " : ".GT.");
        operand();
        both(") ");
        element();
        both(" = ");
        operand();
        return;
      default:
        element();
        both(pick(2) == 0 ? " = " : "=");
        for (int k = 0; k < terms; ++k) {
          if (k > 0) both(kOperators[pick(std::size(kOperators))]);
          operand();
        }
        return;
    }
  }

 private:
  std::mt19937 random_;
};

TEST(CleanCorpus, LongNamesThatSynonymsShortenGiveNoFinding) {
  std::string synonyms = "* The program's names from the long ones of its sources\n";
  for (const LongName& n : kLongNames) {
    synonyms += std::string("/") + n.long_name + "/" + n.name + "/\n";
  }
  std::vector<Program> programs;
  int64_t past_72 = 0;
  int64_t ending_in_73_to_80 = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    LongNameGenerator random(seed);
    Program program;
    while (program.expected.size() < 1000) {
      std::string kvx;
      std::string original;
      random.statement(kvx, original);
      if (original.size() > 66) continue;
      // Some lines have a label, some keep the tab form.
      std::string front = "      ";
      if (random.pick(5) == 0) {
        front = std::to_string(10 + random.pick(990));
        front = std::string(5 - front.size(), ' ') + front + " ";
      } else if (random.pick(6) == 0) {
        front = "\t";
      }
      kvx = front + kvx;
      original = front + original;
      // Some statements go on in a continuation line.
      std::vector<std::string> lines{kvx};
      std::vector<std::string> expected{original};
      if (random.pick(5) == 0) {
        std::string more;
        std::string short_more;
        random.statement(more, short_more);
        if (short_more.size() > 60) continue;
        lines.push_back("     $   + " + more);
        expected.push_back("     $   + " + short_more);
      }
      for (size_t k = 0; k < lines.size(); ++k) {
        const size_t columns = lines[k][0] == '\t' ? lines[k].size() + 5 : lines[k].size();
        if (columns > 72) ++past_72;
        if (columns > 72 && columns <= 80) ++ending_in_73_to_80;
        program.kvx += lines[k] + "\n";
        program.expected.push_back(expected[k]);
        program.has_sequence.push_back(false);
      }
    }
    programs.push_back(std::move(program));
  }
  // The corpus holds what it is made for.
  EXPECT_GE(past_72, 5000);
  EXPECT_GE(ending_in_73_to_80, 1000);
  expect_clean(synonyms, static_cast<int32_t>(std::size(kLongNames)), programs, "long-names");
}

}  // namespace
}  // namespace kalvo
