/*
 * Reads synonym files from strings, checks which edits changed_synonyms accepts and which entries
 * it then names, and tries the helpers for entry sets. The readings share one path, URI and
 * settings, so only the text differs between them.
 */
#include "lsp/session/synonym_change.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {
namespace {

std::unique_ptr<SynonymState> reading(const std::string& text) {
  static RecordFile scratch;
  return read_synonym_state("/w/kalvo.syn", &text, "file:///w/kalvo.syn", Settings{}, scratch);
}

TEST(ChangedSynonyms, OnlyTheSynonymsOfTheSameEntriesOnTheSameLines) {
  const std::string before = "* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n\n/EPS/ZETA/\n";
  struct Case {
    const char* after;
    std::optional<TableFacts::EntrySet> expected;
  };
  const Case cases[] = {
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n\n/EPS/ZETA/\n", TableFacts::EntrySet{}},
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTAQ/\n\n/EPS/ZETA/\n", TableFacts::EntrySet{2, 0}},
      {"* table\n/ALPHA/BETA/\n/GAMMA/D/\n\n/EPS/ZETA/\n", TableFacts::EntrySet{2, 0}},
      // An empty synonym is no definition.
      {"* table\n/ALPHA/BETA/\n/GAMMA//\n\n/EPS/ZETA/\n", std::nullopt},
      {"* table\n/ALPHA/B/\n/GAMMA/DELTA/\n\n/EPS/ZE/\n", TableFacts::EntrySet{5, 0}},
      // A target, a line, a comment or the column where a synonym begins.
      {"* table\n/ALPHA/BETA/\n/GAMMAQ/DELTA/\n\n/EPS/ZETA/\n", std::nullopt},
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n/EPS/ZETA/\n", std::nullopt},
      {"* tables\n/ALPHA/BETA/\n/GAMMA/DELTA/\n\n/EPS/ZETA/\n", std::nullopt},
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n/X/Y/\n/EPS/ZETA/\n", std::nullopt},
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n\n/EPS/ZETA/\n/X/Y/\n", std::nullopt},
      // The second definition of a target never applies; a third one would change which.
      {"* table\n/ALPHA/BETA/\n/GAMMA/DELTA/\n\n/ALPHA/ZETA/\n", std::nullopt},
  };
  const std::unique_ptr<SynonymState> was = reading(before);
  for (const Case& c : cases) {
    EXPECT_EQ(changed_synonyms(*was, *reading(c.after)), c.expected) << c.after;
  }
  const std::unique_ptr<SynonymState> unread = reading(before);
  // The text is the same as in `was`, so the problem alone must turn an empty set into nullopt.
  unread->problem = "it cannot be read";
  EXPECT_EQ(changed_synonyms(*was, *unread), std::nullopt);
}

TEST(EntrySets, FirstAndFrom) {
  EXPECT_EQ(first_entry(TableFacts::EntrySet{}), kMaxSynonyms);
  // 4 is bit 2 of the second word: 64 + 2.
  EXPECT_EQ(first_entry(TableFacts::EntrySet{0, 4}), 66);
  EXPECT_EQ(first_entry(entries_from(70)), 70);
  EXPECT_FALSE(holds(entries_from(70), 69));
  EXPECT_TRUE(holds(entries_from(70), 99));
  // Starting past the last entry gives the empty set, for which first_entry in turn gives
  // kMaxSynonyms.
  EXPECT_EQ(entries_from(kMaxSynonyms), TableFacts::EntrySet{});
  // 8 is bit 3, so the set holds entry 3 alone: it is among the entries from 3 but not among those
  // from 4.
  EXPECT_TRUE(meet(entries_from(3), TableFacts::EntrySet{8, 0}));
  EXPECT_FALSE(meet(entries_from(4), TableFacts::EntrySet{8, 0}));
}

}  // namespace
}  // namespace kalvo::lsp
