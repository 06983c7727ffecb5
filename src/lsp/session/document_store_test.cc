#include "lsp/session/document_store.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

TEST(DocumentStore, FindsTheOpenDocumentOfAPathWhateverTheUriSpellsIt) {
  DocumentStore store;
  store.open("file:///w/b/../a/kalvo.syn", "", 1, "one");
  store.open("file:///w/a/./kalvo.syn", "", 1, "two");
  store.open("untitled:kalvo.syn", "", 1, "three");
  // The first URI of the path.
  ASSERT_NE(store.find_path("/w/a/kalvo.syn"), nullptr);
  EXPECT_EQ(store.find_path("/w/a/kalvo.syn")->text, "two");
  EXPECT_EQ(store.find_path("/w/b/kalvo.syn"), nullptr);
  store.close("file:///w/a/./kalvo.syn");
  ASSERT_NE(store.find_path("/w/a/kalvo.syn"), nullptr);
  EXPECT_EQ(store.find_path("/w/a/kalvo.syn")->text, "one");
  // Opened again under the same URI: still one document.
  store.open("file:///w/b/../a/kalvo.syn", "", 2, "again");
  EXPECT_EQ(store.find_path("/w/a/kalvo.syn")->text, "again");
  store.close("file:///w/b/../a/kalvo.syn");
  EXPECT_EQ(store.find_path("/w/a/kalvo.syn"), nullptr);
}

Document document_of(std::string text) {
  Document document;
  document.text = std::move(text);
  document.lines = index_lines(document.text);
  return document;
}

// The changes one after the other, each read in the text the one before left.
std::string one_at_a_time(std::string text, const std::vector<ContentChange>& changes,
                          PositionEncoding encoding) {
  std::vector<Splice> splices;
  for (const ContentChange& change : changes) {
    Document document = document_of(text);
    EXPECT_EQ(plan_splices(document, std::span(&change, 1), encoding, splices), 1u);
    text = spliced_text(text, splices);
  }
  return text;
}

// Random texts (lone CRs, CR LF, characters of two and four bytes) and random changes:
// those of several cursors from the last up, with positions past a line's end, inside a
// character, on the line of the change behind them, and in any order; the passes that
// plan_splices makes give the text of the changes made one at a time.
TEST(PlanSplices, PassesMakeWhatTheChangesOneAtATimeMake) {
  const std::vector<std::string> pieces = {"AB", "\n", "\r", "\r\n", "\xc3\xa9", "\xf0\x9d\x84\x9e",
                                           " "};
  std::mt19937 random(23);
  size_t joined = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int k = static_cast<int>(random() % 16); k > 0; --k)
      text += pieces[random() % pieces.size()];
    const PositionEncoding encoding = round % 2 ? PositionEncoding::utf8 : PositionEncoding::utf16;
    std::vector<std::string> inserted;
    std::vector<ContentChange> changes;
    const bool descending = round % 3 != 0;
    Position at{static_cast<int64_t>(random() % 6), static_cast<int64_t>(random() % 6)};
    for (int k = static_cast<int>(random() % 6) + 1; k > 0; --k) {
      inserted.push_back(pieces[random() % pieces.size()].substr(0, random() % 3));
    }
    for (const std::string& piece : inserted) {
      Position start = at;
      Position end = at;
      if (descending) {
        start.character =
            std::max<int64_t>(0, start.character - static_cast<int64_t>(random() % 3));
        if (random() % 4 == 0 && start.line > 0)
          start = {start.line - 1, static_cast<int64_t>(random() % 4)};
        at = {start.line,
              std::max<int64_t>(0, start.character - static_cast<int64_t>(random() % 2))};
      } else {
        start = {static_cast<int64_t>(random() % 6), static_cast<int64_t>(random() % 6)};
        end = {start.line, start.character + static_cast<int64_t>(random() % 3)};
      }
      changes.push_back(
          {random() % 20 == 0 ? std::nullopt : std::optional(TextRange{start, end}), piece});
    }
    const std::string expected = one_at_a_time(text, changes, encoding);
    Document document = document_of(text);
    std::vector<Splice> splices;
    for (std::span<const ContentChange> rest(changes); !rest.empty();) {
      const size_t taken = plan_splices(document, rest, encoding, splices);
      ASSERT_GE(taken, 1u);
      if (taken > 1) ++joined;
      document = document_of(spliced_text(document.text, splices));
      rest = rest.subspan(taken);
    }
    ASSERT_EQ(document.text, expected) << "round " << round << ", text '" << text << "'";
  }
  // Passes of several changes were tried often.
  EXPECT_GT(joined, 300u);
}

TEST(PlanSplices, TheEditsOfSeveralCursorsFromTheLastUpAreOnePass) {
  const Document document = document_of("      X = 1\r\n      Y = 2\n      Z = 3\n");
  const std::vector<ContentChange> changes = {
      {TextRange{{2, 6}, {2, 7}}, "ZZ"},
      {TextRange{{1, 6}, {1, 7}}, "YY"},
      {TextRange{{0, 6}, {0, 6}}, "X"},
      // In front of the one before, but past its line's end: read after it.
      {TextRange{{0, 40}, {0, 40}}, "!"},
  };
  std::vector<Splice> splices;
  ASSERT_EQ(plan_splices(document, changes, PositionEncoding::utf16, splices), 3u);
  EXPECT_EQ(spliced_text(document.text, splices), "      XX = 1\r\n      YY = 2\n      ZZ = 3\n");
}

}  // namespace
}  // namespace kalvo::lsp
