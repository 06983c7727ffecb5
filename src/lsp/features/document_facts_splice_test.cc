// The facts of a document made again after an edit only in the records it replaced equal
// those read of the whole text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lsp/diagnostics/document_findings.h"
#include "lsp/features/document_facts.h"
#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {
namespace {

void expect_same(const DocumentFacts& got, const DocumentFacts& want, const std::string& text) {
  // An ASSERT returns from this helper only. The document is printed with each failure, since a
  // random case is hard to find again without it.
  ASSERT_EQ(got.output.text, want.output.text) << text;
  ASSERT_EQ(got.output.map.record_of_line, want.output.map.record_of_line) << text;
  ASSERT_EQ(got.output.map.first_column, want.output.map.first_column) << text;
  ASSERT_EQ(got.output.map.column_of, want.output.map.column_of) << text;
  ASSERT_EQ(got.output.stop_record, want.output.stop_record) << text;
  ASSERT_EQ(got.output.stop_code, want.output.stop_code) << text;
  const DocumentSubstitutions& a = got.substitutions;
  const DocumentSubstitutions& b = want.substitutions;
  ASSERT_EQ(a.kinds, b.kinds) << text;
  ASSERT_EQ(a.first, b.first) << text;
  ASSERT_EQ(a.overflow_record, b.overflow_record) << text;
  ASSERT_EQ(a.substitutions.size(), b.substitutions.size()) << text;
  // The sizes are equal here, which the assertion above ensures, so one index serves both lists.
  for (size_t k = 0; k < a.substitutions.size(); ++k) {
    const Substitution& x = a.substitutions[k];
    const Substitution& y = b.substitutions[k];
    ASSERT_EQ(std::tie(x.entry, x.first, x.last, x.direct, x.overflows, x.becomes),
              std::tie(y.entry, y.first, y.last, y.direct, y.overflows, y.becomes))
        << "substitution " << k << " of\n"
        << text;
  }
}

TEST(SpliceDocumentFacts, RandomEditsEqualAReadOfTheWholeText) {
  // Some pieces are only halves, such as an open character constant and the continuation line that
  // closes it, so edits and chance can join or part them.
  const std::vector<std::string> pieces = {"      X = 'AB",
                                           "     1CD;EF'",
                                           "      PRINT *, 'A;B'",
                                           "C comment; here",
                                           "*: dropped",
                                           "      J = 2;1 + 5",
                                           "\tX = 1",
                                           "      CALL AB(QQ)",
                                           "      Z = 3H;%A",
                                           "      LONG = LONG + LONG",
                                           "",
                                           "      END",
                                           "      SUBROUTINE S(A)"};
  // The inserts aim at what changes the structure: quotes, record ends, a lone CR, comment marks
  // and names that the tables replace.
  const std::vector<std::string> inserts = {"'",  ";",  "%", "\n", "\r", "\r\n", "1",      " ",
                                            "AB", "QQ", "C", "*:", "\t", "LONG", "      ", "X"};
  // The first table replaces nothing. In the second, a line "      LONG = LONG + LONG" grows from
  // 24 to 192 columns if all three names are replaced, so a few more bring lines near the point
  // where kalvo stops.
  const std::vector<std::string> tables = {
      "", "/AB/X;Y/\n/QQ/     1/\n/LONG/" + std::string(60, 'L') + "/\n", "/A/AA/\n/X/%/\n"};
  // The seed is fixed, so each run makes the same documents and edits and a failure can be
  // repeated.
  std::mt19937 random(41);
  RecordFile file;
  int spliced = 0;
  for (const std::string& table_text : tables) {
    Settings settings;
    const std::unique_ptr<SynonymState> synonyms =
        read_synonym_state("/w/kalvo.syn", &table_text, "file:///w/kalvo.syn", settings, file);
    for (int session = 0; session < 40; ++session) {
      Document document;
      // Zero to eleven lines, so the empty document is tried too.
      for (int k = static_cast<int>(random() % 12); k > 0; --k) {
        document.text += pieces[random() % pieces.size()] + "\n";
      }
      document.lines = index_lines(document.text);
      DocumentFindings check;
      check_document(document, *synonyms, file, check);
      DocumentFacts facts;
      // The facts are read whole once and then carried from step to step, so an error in one
      // splice would also show in later ones.
      ASSERT_EQ(read_document_facts(document.text, synonyms->table, facts), 0);
      for (int step = 0; step < 30; ++step) {
        std::vector<Splice> splices;
        size_t from = 0;
        // One step in three makes one to four edits at once, the others a single one.
        for (int k = random() % 3 == 0 ? 1 + static_cast<int>(random() % 4) : 1; k > 0; --k) {
          // Offsets count in the text before the step, and each edit starts at least one byte
          // behind the last. After offset 5 with 2 bytes removed, `from` is 8, and a text of 7
          // bytes takes no further edit.
          if (from > document.text.size()) break;
          const size_t offset = from + random() % (document.text.size() - from + 1);
          const size_t removed = std::min<size_t>(random() % 3, document.text.size() - offset);
          splices.push_back({offset, removed, inserts[random() % inserts.size()]});
          from = offset + removed + 1;
        }
        std::vector<RecordWindow> windows;
        // The windows are used only where the call returns true. From here on document.text and
        // document.lines are taken as those after the edit.
        const bool told = splice_document(document, check, splices, *synonyms, file, &windows);
        if (told &&
            splice_document_facts(facts, document.text, document.lines, windows, synonyms->table)) {
          ++spliced;
        } else {
          // The facts start empty here, because a splice that gave up late may already have moved
          // substitutions out of them.
          facts = DocumentFacts{};
          ASSERT_EQ(read_document_facts(document.text, synonyms->table, facts), 0);
        }
        DocumentFacts whole;
        ASSERT_EQ(read_document_facts(document.text, synonyms->table, whole), 0);
        expect_same(facts, whole, document.text);
      }
    }
  }
  // Most edits are made so, not by reading the whole text.
  EXPECT_GT(spliced, 2000);
}

}  // namespace
}  // namespace kalvo::lsp
