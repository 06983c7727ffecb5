#include "lsp/diagnostics/to_json.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lsp/diagnostics/document_findings.h"
#include "lsp/rpc/json_rpc.h"
#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {
namespace {

// A document with more findings than a publish holds: whole records up to the limit, then
// one diagnostic at the first line left out saying how many were.
TEST(DocumentDiagnostics, AtMostTheLimitAndThenHowManyWereLeftOut) {
  RecordFile file;
  const std::string none;
  std::unique_ptr<SynonymState> synonyms =
      read_synonym_state("", &none, "", Settings{}, file, "kalvo.syn");
  Document document;
  // Lines 0 to 2 one finding each, line 3 two, line 4 one.
  document.text =
      "      PRINT *, 'A;B'\n      PRINT *, 'A;B'\n      PRINT *, 'A;B'\n"
      "      PRINT *, 'A;B;C'\n      PRINT *, 'A;B'\n";
  document.lines = index_lines(document.text);
  DocumentFindings check;
  check_document(document, *synonyms, file, check);

  const struct {
    int64_t limit;
    size_t shown;
    std::string last;
  } cases[] = {
      {6, 6, ""},
      {100, 6, ""},
      // The record of two findings does not fit whole: it and the one behind it go.
      {4, 3,
       "3 more findings, from this line on, are not shown: at most 4 are published for a "
       "document; kalvo-check lists them all"},
      {1, 1,
       "5 more findings, from this line on, are not shown: at most 1 are published for a "
       "document; kalvo-check lists them all"},
      {5, 5,
       "1 more finding, from this line on, is not shown: at most 5 are published for a "
       "document; kalvo-check lists them all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string out;
    append_document_diagnostics(out, document, check, *synonyms, PositionEncoding::utf16, nullptr,
                                c.limit);
    const Json diagnostics = Json::parse(out);
    ASSERT_EQ(diagnostics.size(), c.shown + (c.last.empty() ? 0 : 1));
    for (size_t k = 0; k < c.shown; ++k) EXPECT_EQ(diagnostics[k]["code"], "split-in-string");
    if (c.last.empty()) continue;
    const Json& last = diagnostics.back();
    EXPECT_EQ(last["message"], c.last);
    EXPECT_EQ(last["severity"], 3);
    EXPECT_FALSE(last.contains("code"));
    const int64_t line = c.limit == 4 ? 3 : c.limit == 1 ? 1 : 4;
    EXPECT_EQ(last["range"], (Json{{"start", {{"line", line}, {"character", 0}}},
                                   {"end", {{"line", line}, {"character", 0}}}}));
  }
}

}  // namespace
}  // namespace kalvo::lsp
