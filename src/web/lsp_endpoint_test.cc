/*
 * Drives one endpoint through a session, from initialize to a request sent after exit, and checks
 * what feed() gives back. Bodies go in and come out without a header, so each parses as JSON by
 * itself. The order of the steps matters, since the endpoint keeps the session's state between
 * calls.
 */
#include "web/lsp_endpoint.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kalvo::web {
namespace {

using Json = nlohmann::json;

// Json::parse throws on a body that still has header text in front, which fails the test.
std::vector<Json> parsed(const std::vector<std::string>& bodies) {
  std::vector<Json> out;
  for (const std::string& body : bodies) out.push_back(Json::parse(body));
  return out;
}

// Bodies in, bodies out, in the order the server sends them: the answer to initialize,
// the findings published on an opened source, the error answers of the dispatcher, and
// nothing once it has exited.
TEST(LspEndpoint, AnswersEachBodyWithTheBodiesItSends) {
  LspEndpoint endpoint;
  const std::vector<Json> initialized = parsed(endpoint.feed(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})"));
  ASSERT_EQ(initialized.size(), 1u);
  EXPECT_EQ(initialized[0]["id"], 1);
  EXPECT_TRUE(initialized[0]["result"]["capabilities"].contains("hoverProvider"));
  endpoint.feed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");

  const std::vector<Json> published = parsed(
      endpoint.feed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
                    R"({"uri":"file:///w/prog.kvx","languageId":"kvx","version":1,)"
                    R"("text":"      A = 1;1 B\n"}}})"));
  // value() gives the empty default for a body without a method, such as an answer, so the search
  // passes over it.
  const auto diagnostics = std::find_if(published.begin(), published.end(), [](const Json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics";
  });
  ASSERT_NE(diagnostics, published.end());
  ASSERT_EQ((*diagnostics)["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ((*diagnostics)["params"]["diagnostics"][0]["code"], "tab-continuation");

  const std::vector<Json> refused = parsed(endpoint.feed("{not json"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["error"]["code"], -32700);
  // Byte 3, counted from 1, is the o: there the n can no longer begin null.
  EXPECT_EQ(refused[0]["error"]["message"], "the message is not JSON (from byte 3 on)");

  EXPECT_EQ(parsed(endpoint.feed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})"))[0]["result"],
            nullptr);
  EXPECT_TRUE(endpoint.feed(R"({"jsonrpc":"2.0","method":"exit"})").empty());
  EXPECT_TRUE(endpoint.exited());
  EXPECT_EQ(endpoint.exit_status(), 0);
  // A request with an id calls for an answer, so the empty result shows that feed() no longer
  // reaches the handler.
  EXPECT_TRUE(endpoint.feed(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})").empty());
}

}  // namespace
}  // namespace kalvo::web
