#include "lsp/diagnostics/document_findings.h"

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {
namespace {

// A finding as (record, column, check, entry, value).
using Flat = std::vector<std::tuple<int64_t, int64_t, int, int32_t, int64_t>>;

Flat flatten(const DocumentFindings& check) {
  Flat flat;
  for (size_t k = 0; k < check.records.size(); ++k) {
    for (const Finding& f : check.records[k].findings) {
      flat.emplace_back(static_cast<int64_t>(k) + 1, f.column, static_cast<int>(f.check), f.entry,
                        f.value);
    }
  }
  return flat;
}

// kalvo-check's own run over the whole text, nothing of the server in between.
struct WholeRun {
  Flat findings;
  std::array<int64_t, kMaxSynonyms> uses{};
};

WholeRun whole_run(const std::string& text, const SynonymState& synonyms, RecordFile& file) {
  WholeRun run;
  Report report;
  InputChecker checker(synonyms.table, synonyms.settings);
  EXPECT_EQ(open_memory(file, text, "prog.kvx"), 0);
  EXPECT_EQ(checker.check(file, 1, &report, nullptr), 0);
  (void)close_file(file);
  report.sort();
  for (const Finding& f : report.findings) {
    run.findings.emplace_back(f.line, f.column, static_cast<int>(f.check), f.entry, f.value);
  }
  run.uses = checker.uses();
  return run;
}

std::unique_ptr<SynonymState> table(const std::string& text, int32_t line_length = 72) {
  Settings settings;
  for (bool& on : settings.check.checks.on) on = true;
  settings.check.line_length = line_length;
  RecordFile file;
  return read_synonym_state("/w/kalvo.syn", &text, "file:///w/kalvo.syn", settings, file);
}

Document document_of(std::string text) {
  Document document;
  document.text = std::move(text);
  document.lines = index_lines(document.text);
  return document;
}

// Replaces `removed` bytes at `offset` as the server does, keeping the check.
void edit(Document& document, DocumentFindings& check, size_t offset, size_t removed,
          const std::string& inserted, SynonymState& synonyms, RecordFile& file) {
  const Splice splice{offset, removed, inserted};
  splice_document(document, check, std::span(&splice, 1), synonyms, file);
}

TEST(StartsStatement, OnlyALineThatBeginsAStatementWhateverStandsBefore) {
  const auto synonyms = table("/QQ/     1/\n/LBL/100/\n");
  struct Case {
    const char* line;
    bool starts;
  };
  const Case cases[] = {
      {"      X = 1", true},  {"  100 CONTINUE", true},
      {"     0X = 1", true},  {"     1X = 1", false},  // a continuation line
      {"     &X = 1", false}, {"C     X = 1", false},  // comment lines leave the statement alone
      {"*     X = 1", false}, {"*:    X = 1", false},
      {"\tX = 1", false},  // a tab in the label field: not looked into
      {"      ", false},      {"", false},
      {"  ; X = 1", false},   {"QQX = 1", false},  // a synonym makes it a continuation line
      {"LBL   X = 1", true},                       // and this one a label
      {"  ! note", false},
  };
  for (const Case& c : cases) {
    const Line line = make_line(c.line);
    EXPECT_EQ(starts_statement(line, static_cast<int32_t>(std::string_view(c.line).size()),
                               *synonyms, 72),
              c.starts)
        << c.line;
  }
  EXPECT_FALSE(starts_statement(make_line("      X = 1"), 11, *synonyms, 5));
}

TEST(DocumentFindings, AConstantOpenedAboveMakesTheSplitBelowOneInsideAString) {
  auto synonyms = table("");
  RecordFile file;
  Document document = document_of("      PRINT *, 'AB\n     1CD;EF'\n      END\n");
  DocumentFindings check;
  check_document(document, *synonyms, file, check);
  ASSERT_EQ(flatten(check).size(), 1u);
  EXPECT_EQ(std::get<0>(flatten(check)[0]), 2);
  // Closing the constant on the line above takes the finding on the line below away.
  edit(document, check, 18, 0, "'", *synonyms, file);
  EXPECT_EQ(flatten(check), whole_run(document.text, *synonyms, file).findings);
  EXPECT_TRUE(flatten(check).empty() ||
              std::get<2>(flatten(check)[0]) != static_cast<int>(Check::split_in_string));
  edit(document, check, 18, 1, "", *synonyms, file);
  EXPECT_EQ(flatten(check), whole_run(document.text, *synonyms, file).findings);
  EXPECT_EQ(flatten(check).size(), 1u);
}

// Random edits of random sources made of `pieces`, `inserts` put in, one or several at a
// time: after each, the findings and the substitutions equal those of a check of the whole
// text.
void expect_random_edits_as_whole(const std::vector<std::string>& pieces,
                                  const std::vector<std::string>& inserts, unsigned seed) {
  const std::vector<std::string> tables = {
      "",
      "/AB/X;Y/\n/QQ/     1/\n/APO/'/\n/H/5H/\n/LONG/" + std::string(60, 'L') + "/\n",
      "/A/AA/\n/AA/B/\n/X/%/\n/  /\t/\n/C1/C/\n",
  };
  std::mt19937 random(seed);
  RecordFile file;
  for (const std::string& synonym_text : tables) {
    for (const int32_t line_length : {72, 0, 20}) {
      auto synonyms = table(synonym_text, line_length);
      for (int session = 0; session < 40; ++session) {
        std::string text;
        const int lines = static_cast<int>(random() % 12);
        for (int k = 0; k < lines; ++k) text += pieces[random() % pieces.size()] + "\n";
        Document document = document_of(text);
        DocumentFindings check;
        check_document(document, *synonyms, file, check);
        for (int step = 0; step < 30; ++step) {
          // One splice, or several in one pass (as several cursors make), in the order of
          // the text.
          std::vector<Splice> splices;
          size_t from = 0;
          for (int k = random() % 3 == 0 ? 1 + static_cast<int>(random() % 5) : 1; k > 0; --k) {
            if (from > document.text.size()) break;
            const size_t offset = from + random() % (document.text.size() - from + 1);
            const size_t removed = std::min<size_t>(
                random() % 4 == 0 ? random() % 20 : random() % 3, document.text.size() - offset);
            splices.push_back({offset, removed,
                               random() % 3 == 0
                                   ? std::string_view()
                                   : std::string_view(inserts[random() % inserts.size()])});
            from = offset + removed + (random() % 2);
          }
          splice_document(document, check, splices, *synonyms, file);
          const WholeRun expected = whole_run(document.text, *synonyms, file);
          ASSERT_EQ(flatten(check), expected.findings)
              << "after step " << step << " of session " << session << ", text:\n"
              << document.text;
          ASSERT_EQ(check.uses, expected.uses) << "substitutions, text:\n" << document.text;
        }
      }
    }
  }
}

const std::vector<std::string> kPieces = {
    "      X = 'AB",
    "     1CD;EF'",
    "      PRINT *, 'A;B'",
    "  100 FORMAT(5H;;;;;)",
    "C comment; here",
    "*: dropped",
    "      J = 2;1 + 5",
    "\tX = 1",
    "     &Y = 3",
    "      CALL AB(QQ)",
    "      Y = \"Q;%\"",
    "      Z = 3H;%A",
    "      LONG = LONG + LONG",
    "APO X",
    "      A = 1 ! note; x",
    "      X = H12",
    "",
    "      END",
};
const std::vector<std::string> kInserts = {
    "'",       "\"",
    ";",       "%",
    "\n",      "\r",
    "\r\n",    "1",
    " ",       "5H",
    "X",       "     1",
    "C",       "*:",
    "\t",      "!",
    "FORMAT(", "AB",
    "QQ",      "      ",
    "\x1a",    std::string(1, '\0'),
    "APO",     "H",
};

TEST(DocumentFindings, RandomEditsStayEqualToACheckOfTheWholeText) {
  expect_random_edits_as_whole(kPieces, kInserts, 15);
}

// Suppressions reach over records that an edit's window may leave out: a range from far
// above, a disable-next-line on the record before, and the unused ones counted at the end.
TEST(DocumentFindings, RandomEditsAmongSuppressionsStayEqualToACheckOfTheWholeText) {
  std::vector<std::string> pieces = kPieces;
  pieces.insert(pieces.end(), {"*: kalvo-check: disable-next-line split-in-string",
                               "*: kalvo-check: disable split-in-string,line-length",
                               "*: kalvo-check: enable split-in-string",
                               "*: kalvo-check: disable-next-line nothing"});
  std::vector<std::string> inserts = kInserts;
  inserts.insert(inserts.end(), {"*: kalvo-check: disable-next-line split-in-string\n",
                                 "*: kalvo-check: enable line-length\n", "kalvo-check:"});
  expect_random_edits_as_whole(pieces, inserts, 27);
}

}  // namespace
}  // namespace kalvo::lsp
