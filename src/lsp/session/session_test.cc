/*
 * Checks, with callbacks that record what is written and answered, which requests wait and which
 * answers reach a handler.
 */
#include "lsp/session/session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

TEST(SessionRequests, OnlyTheNewestOfAMethodAndABoundedFewWaitForAnAnswer) {
  std::vector<std::string> written;
  Session session(
      [&](std::string_view frame) {
        written.emplace_back(frame);
        return true;
      },
      [](std::string_view) {});
  std::vector<std::string> answered;
  const auto note = [&](const char* what) {
    return [&answered, what](Session&, const Json& result) {
      answered.push_back(what + result.dump());
    };
  };
  // Requests without a handler are sent, and no answer is waited for.
  for (int k = 0; k < 1000; ++k) session.request("workspace/diagnostic/refresh", nullptr, nullptr);
  EXPECT_EQ(session.pending(), 0u);
  session.request("workspace/configuration", Json::object(), note("first"));
  session.request("workspace/configuration", Json::object(), note("second"));
  EXPECT_EQ(session.pending(), 1u);
  const Json result = Json::array({1});
  // The 1000 refreshes took the ids 1 to 1000, so "first" has 1001 and "second" 1002. The answer
  // to 1001 finds no entry, and neither does the second answer to 1002.
  session.answer_received(Json(1001), &result);
  session.answer_received(Json(1002), &result);
  session.answer_received(Json(1002), &result);
  EXPECT_EQ(answered, std::vector<std::string>{"second[1]"});
  // Of ever more methods, the newest kMaxPending.
  for (int k = 0; k < 100; ++k) {
    session.request("kalvo/m" + std::to_string(k), nullptr, note("m"));
  }
  EXPECT_EQ(session.pending(), Session::kMaxPending);
  // 1000 refreshes, 2 configuration requests and 100 of the numbered methods: a request displaced
  // from the waiting ones was still written.
  EXPECT_EQ(written.size(), 1102u);
}

}  // namespace
}  // namespace kalvo::lsp
