#include "lsp/features/references.h"

#include <gtest/gtest.h>

#include "lsp/features/definition.h"
#include "lsp/features/inlay_hints.h"
#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

// Definition, references and inlay hints on one document: each occurrence that a synonym
// replaces is found from both sides.
constexpr std::string_view kSynonyms = "* kalvo.syn\n/N/10/\n\n/A/BB/\n/BB/C/\n/W/WWWWWWW/\n";
const std::string kKvx = "      X = N + A\n*: N\nC N\n      Y = BB + N\n      Z = W + " +
                         std::string(238, 'X') + "\n      M = N\n";

TEST(DefinitionLineAt, GoesToTheLineOfTheEntryThatReplacesTheOccurrence) {
  const KvxForTests kvx(kSynonyms, kKvx);
  const struct {
    int64_t record;
    int32_t column;
    int64_t line;
  } cases[] = {
      {1, 11, 2}, {1, 12, 0}, {1, 15, 4}, {2, 4, 0},  {3, 3, 0},
      {4, 11, 5}, {4, 12, 5}, {4, 16, 2}, {5, 11, 6}, {7, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(definition_line_at(kvx.substitutions, kvx.synonyms, c.record, c.column), c.line)
        << c.record << ":" << c.column;
  }
}

// A target made of inserted text and of the input: on its input column, the entry that
// replaced it.
TEST(DefinitionLineAt, OnATargetPartlyInsertedGoesToItsEntry) {
  const KvxForTests kvx("/X/A/\n/AB/Z/\n", "      XB\n");
  EXPECT_EQ(definition_line_at(kvx.substitutions, kvx.synonyms, 1, 7), 1);
  EXPECT_EQ(definition_line_at(kvx.substitutions, kvx.synonyms, 1, 8), 2);
  EXPECT_EQ(definition_line_at(kvx.substitutions, kvx.synonyms, 1, 9), 0);
}

TEST(References, FindEveryOccurrenceThatAnEntryReplaces) {
  const KvxForTests kvx(kSynonyms, kKvx);
  EXPECT_EQ(entry_defined_on(kvx.synonyms, 1), -1);
  EXPECT_EQ(entry_defined_on(kvx.synonyms, 3), -1);
  EXPECT_EQ(entry_defined_on(kvx.synonyms, 5), 2);
  EXPECT_EQ(entry_defined_on(kvx.synonyms, 7), -1);
  const std::vector<std::vector<Occurrence>> expected = {
      {{1, 11, 11}, {4, 16, 16}, {6, 11, 11}},
      {{1, 15, 15}},
      // Its own target in record 4, and what entry 1 inserted in record 1.
      {{1, 15, 15}, {4, 11, 12}},
      // The one that would pass column 255 is where kalvo stops.
      {{5, 11, 11}},
  };
  for (int32_t entry = 0; entry < 4; ++entry) {
    std::vector<Occurrence> found;
    append_occurrences(kvx.substitutions, entry, found);
    EXPECT_EQ(found, expected[static_cast<size_t>(entry)]) << entry;
  }
}

TEST(InlayHints, ShowWhatEachReplacedTargetBecomes) {
  const KvxForTests kvx(kSynonyms, kKvx);
  const std::vector<InlayHint> all = {
      {1, 11, "\u2192 10"}, {1, 15, "\u2192 C"},  {4, 12, "\u2192 C"},
      {4, 16, "\u2192 10"}, {6, 11, "\u2192 10"},
  };
  EXPECT_EQ(inlay_hints(kvx.substitutions, 0, 100), all);
  EXPECT_EQ(inlay_hints(kvx.substitutions, 2, 5), (std::vector<InlayHint>{all[2], all[3]}));
  EXPECT_TRUE(inlay_hints(kvx.substitutions, 7, 9).empty());
}

}  // namespace
}  // namespace kalvo::lsp
