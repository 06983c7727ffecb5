#include "lsp/session/document_store.h"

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

}  // namespace
}  // namespace kalvo::lsp
