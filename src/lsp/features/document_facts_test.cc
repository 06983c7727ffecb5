/*
 * Runs the editor features over random synonym files and documents and checks bounds, not exact
 * answers. Each round builds one synonym text and one document of twelve lines, takes output and
 * substitutions from a shared test fixture, and hands them to the features in turn. Fixes are also
 * applied and the edited document checked again, so that their effect is measured. The seed is
 * fixed, which makes the rounds the same on each run.
 */
#include "lsp/features/document_facts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lsp/features/code_actions.h"
#include "lsp/features/definition.h"
#include "lsp/features/document_symbols.h"
#include "lsp/features/hover.h"
#include "lsp/features/inlay_hints.h"
#include "lsp/features/output_lines.h"
#include "lsp/features/references.h"
#include "lsp/session/positions.h"
#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

// Every feature on random documents: lines that kalvo drops, comments, joins, breaks,
// stops at column 255 and CRs inside records. Nothing may fail, and what the features
// name lies inside the document.
TEST(DocumentFacts, EveryFeatureStaysInsideRandomDocuments) {
  std::mt19937 random(1517);
  const std::string pieces[] = {
      "N", "AB", ";", "%", " ", "1", "'", "C", "*:", "\r", "SUBROUTINE S(A)", "END", "\t", "X = 2"};
  auto text_of_pieces = [&](size_t most) {
    std::string text;
    // The remainder is below `most`, so a text has at most `most` - 1 pieces and may be empty.
    for (size_t n = random() % most; n > 0; --n) text += pieces[random() % std::size(pieces)];
    return text;
  };
  int fixes = 0;
  for (int round = 0; round < 300; ++round) {
    std::string synonyms;
    for (int k = 0; k < 4; ++k) {
      // Names have at most two pieces and replacements at most three. Either may be empty, so odd
      // synonym lines are part of the input.
      synonyms += "/" + text_of_pieces(3) + "/" + text_of_pieces(4) + "/\n";
    }
    // Each document line ends in W. With the long replacement, six blanks and 240 letters already
    // fill 246 columns, and ten characters more pass column 255.
    synonyms += "/W/" + std::string(random() % 2 == 0 ? 5 : 240, 'w') + "/\n";
    std::string document;
    for (int k = 0; k < 12; ++k) {
      document += (random() % 3 == 0 ? "" : "      ") + text_of_pieces(12) + "W\n";
    }
    const KvxForTests kvx(synonyms, document);
    const int64_t records = kvx.substitutions.records();
    // No piece holds a line feed, so twelve lines must give twelve records, even with a CR inside
    // one.
    ASSERT_EQ(records, 12) << document;

    // Records 0 and records + 1 lie just outside the document on purpose. Hover must be empty
    // there, and only there.
    for (int64_t record = 0; record <= records + 1; ++record) {
      for (int32_t column = 1; column <= 80; column += 3) {
        const Hover hover =
            hover_at(kvx.output, kvx.substitutions, kvx.synonyms, "kalvo.syn", record, column);
        EXPECT_EQ(hover.text.empty(), record < 1 || record > records);
        EXPECT_LE(hover.first, hover.last);
        const int64_t line = definition_line_at(kvx.substitutions, kvx.synonyms, record, column);
        EXPECT_GE(line, 0);
        EXPECT_LE(line, static_cast<int64_t>(kvx.synonyms.lines.size()));
      }
    }
    // Each entry of the table is asked for, also those that occur nowhere and give an empty list.
    for (int32_t entry = 0; entry < kvx.table->count; ++entry) {
      std::vector<Occurrence> found;
      append_occurrences(kvx.substitutions, entry, found);
      for (const Occurrence& o : found) {
        EXPECT_GE(o.record, 1);
        EXPECT_LE(o.record, records);
        EXPECT_GE(o.first, 1);
        EXPECT_LE(o.last, kLineWidth);
      }
    }
    for (const InlayHint& hint : inlay_hints(kvx.substitutions, 1, records)) {
      EXPECT_LE(hint.column, kLineWidth);
      EXPECT_GT(hint.label.size(), 4u);
    }
    // A unit may be as short as one record but must not end before it begins or behind the
    // document.
    for (const ProgramUnit& unit : program_units(kvx.output, 72)) {
      EXPECT_GE(unit.first_record, 1);
      EXPECT_LE(unit.first_record, unit.last_record);
      EXPECT_LE(unit.last_record, records);
    }
    for (int64_t line = 1; line <= kvx.output.map.lines(); ++line) {
      // output_line must give the line without its line end, and no CR of the input may be left
      // inside it.
      EXPECT_EQ(output_line(kvx.output, line).find_first_of("\r\n"), std::string_view::npos);
    }
    // Each fix offered leaves the other findings where they were and adds one blank to
    // kalvo's output.
    const Checked before = check(*kvx.table, document);
    for (const Finding& f : before.findings) {
      if (f.check != Check::tab_continuation) continue;
      const std::optional<Fix> fix =
          tab_continuation_fix(document, *kvx.table, CheckSettings{}, f.line, f.column);
      // Not each such finding has a fix, so those without one are passed over and not counted.
      if (!fix) continue;
      ++fixes;
      const Checked after = check(*kvx.table, edited(document, fix->edit));
      EXPECT_EQ(after.findings.size() + 1, before.findings.size()) << document;
      EXPECT_EQ(after.output.text.size(), before.output.text.size() + 1) << document;
    }
    // The synonym text has five lines, the four random ones and that of W. The result is dropped,
    // so this only shows that the call returns.
    for (int64_t line = 1; line <= 5; ++line) {
      (void)duplicate_target_fix(synonyms, line, {document});
    }
  }
  // The checks on fixes run only where one is offered, so this makes sure that the rounds offered
  // some.
  EXPECT_GT(fixes, 10);
}

}  // namespace
}  // namespace kalvo::lsp
