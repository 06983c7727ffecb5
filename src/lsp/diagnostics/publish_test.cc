#include "lsp/diagnostics/publish.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/session/session.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {
namespace {

// Each bad setting is shown once; what is kept to know that stays bounded however many
// different ones a client sends.
TEST(Settings, ProblemsShownOnceAndTheMemoryOfThemBounded) {
  size_t shown = 0;
  Session session(
      [&](std::string_view frame) {
        shown += frame.find("window/showMessage") != std::string_view::npos ? 1 : 0;
        return true;
      },
      [](std::string_view) {});
  session.state = Session::State::running;
  for (int k = 0; k < 1000; ++k) {
    settings_received(session, Json{{"checks", {"-Wbogus" + std::to_string(k)}}});
  }
  settings_received(session, Json{{"checks", {"-Wbogus999"}}});
  EXPECT_EQ(shown, 1000u);
  EXPECT_EQ(session.workspace->shown.size(), Workspace::kMaxShown);
  EXPECT_EQ(session.workspace->shown_order.size(), Workspace::kMaxShown);
}

}  // namespace
}  // namespace kalvo::lsp
