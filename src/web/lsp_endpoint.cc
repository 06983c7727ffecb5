#include "web/lsp_endpoint.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace kalvo::web {
namespace {

// The session frames each message for a stream; a host that is handed bodies wants them
// without the header.
std::string_view body_of(std::string_view frame) {
  const size_t end = frame.find("\r\n\r\n");
  return end == std::string_view::npos ? frame : frame.substr(end + 4);
}

}  // namespace

LspEndpoint::LspEndpoint()
    : session_(
          [this](std::string_view frame) {
            sent_.emplace_back(body_of(frame));
            return true;
          },
          [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }),
      handling_(session_) {}

std::vector<std::string> LspEndpoint::feed(std::string body) {
  if (!exited()) handling_.handle(std::move(body));
  return std::exchange(sent_, {});
}

}  // namespace kalvo::web
