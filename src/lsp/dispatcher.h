// The run of the server: messages read one after the other, each request answered in
// order, until exit or the end of the input.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/rpc/json_rpc.h"
#include "lsp/rpc/message_reader.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

// A message body as read: parsed, or the error it is answered with.
struct ReadMessage {
  Json message;
  // Set when the body cannot be read as JSON, or nests too deep: the error answered.
  std::string parse_error;
  ErrorCode parse_code = ErrorCode::parse_error;
  // For a request: what its handling finds it by among those waiting (0: not a request).
  uint64_t ticket = 0;
};

// The handling of one message after another, the same wherever the bodies come from: the
// stdio loop below, or a host that hands them over one at a time (the WebAssembly server
// in a browser's worker). A $/cancelRequest counts from the moment its body is read, so a
// reader that reads ahead sees it before the request it cancels is answered; it cancels
// only a request read and not yet handled.
class MessageHandling {
 public:
  explicit MessageHandling(Session& session);
  ~MessageHandling();
  MessageHandling(const MessageHandling&) = delete;
  MessageHandling& operator=(const MessageHandling&) = delete;

  // Checks the body against the bounds and parses it; the memory of the body is given
  // back.
  ReadMessage read(std::string body);
  // Answers the message, or its parse error, through the session.
  void handle(const ReadMessage& message);
  // Both, for a body that is handled as soon as it comes.
  void handle(std::string body) { handle(read(std::move(body))); }

 private:
  class Dispatcher;
  struct Waiting {
    uint64_t ticket;
    Json id;
    bool cancelled;
  };
  static constexpr size_t kMostWaiting = 1024;
  std::unique_ptr<Dispatcher> dispatcher_;
  // Requests read and not yet handled, oldest first.
  std::deque<Waiting> waiting_;
  uint64_t tickets_ = 0;
};

// Reads and answers messages until exit (its status: 0 after shutdown, else 1) or the end
// of the input (status 1).
int serve(ByteSource& input, Session& session);

// A response or an error response.
Json result_response(const Json& id, Json result);
Json error_response(const Json& id, ErrorCode code, std::string_view message);

}  // namespace kalvo::lsp
