// kalvo-lsp for a host that hands it one message body at a time and takes the bodies it
// sends (the WebAssembly server in a browser's worker), with the message handling of the
// stdio loop: the same dispatcher, bounds and error answers.
#pragma once

#include <string>
#include <vector>

#include "lsp/dispatcher.h"
#include "lsp/session/session.h"

namespace kalvo::web {

class LspEndpoint {
 public:
  LspEndpoint();

  // Handles one message body; gives the bodies the server sent meanwhile (answers,
  // notifications and its own requests), in order.
  std::vector<std::string> feed(std::string body);

  // After exit: 0 when shutdown came first, else 1.
  bool exited() const { return session_.state == lsp::Session::State::exited; }
  int exit_status() const { return session_.exit_status; }

 private:
  std::vector<std::string> sent_;
  lsp::Session session_;
  lsp::MessageHandling handling_;
};

}  // namespace kalvo::web
