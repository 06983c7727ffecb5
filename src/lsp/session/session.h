// The state of one run of the server, which every handler is given: the open documents,
// what was negotiated, and the ways to send messages to the client.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "lsp/rpc/json_rpc.h"
#include "lsp/session/document_store.h"
#include "lsp/session/positions.h"

namespace kalvo::lsp {

struct Workspace;

// window/logMessage and window/showMessage types.
enum class MessageType : int32_t { error = 1, warning = 2, info = 3, log = 4 };

class Session {
 public:
  // `write` takes the bytes of each framed message, `write_error` lines for standard
  // error; a write that fails ends the run.
  Session(std::function<bool(std::string_view)> write,
          std::function<void(std::string_view)> write_error);
  ~Session();

  enum class State : uint8_t { starting, running, shut_down, exited };
  State state = State::starting;
  // Set by exit: 0 after shutdown, else 1.
  int exit_status = 1;
  // False once writing to the client failed.
  bool connected = true;

  // From initialize.
  Json client_capabilities;
  PositionEncoding encoding = PositionEncoding::utf16;
  // The path of the first workspace folder (else rootUri, rootPath); empty without one.
  std::string workspace_folder;

  DocumentStore documents;
  // The synonym files, settings and diagnostics; see workspace.h.
  std::unique_ptr<Workspace> workspace;

  void send(const Json& message);
  // A message whose body is JSON text already.
  void send_body(std::string_view body);
  void notify(std::string_view method, Json params);
  // A request to the client; `on_result` gets the result, or null when the client
  // answered with an error. An answer is waited for only where there is `on_result`, and
  // only to the newest request of a method (an older one's answer would be out of date),
  // and to at most kMaxPending requests: a client that never answers costs nothing.
  using ResultHandler = std::function<void(Session&, const Json& result)>;
  void request(std::string_view method, Json params, ResultHandler on_result);
  static constexpr size_t kMaxPending = 16;
  // How many requests wait for an answer.
  size_t pending() const { return pending_.size(); }
  // The client's answer to one of the server's requests.
  void answer_received(const Json& id, const Json* result);

  // To standard error and as window/logMessage.
  void log(MessageType type, std::string_view text);
  // window/showMessage.
  void show(MessageType type, std::string_view text);
  // window/logMessage and window/showMessage, not standard error: what the user is to act
  // on (a setting, a synonym file) goes where the client shows it, and clients log
  // standard error as the server's own faults.
  void tell(MessageType type, std::string_view text);

  // Whether the client declares a capability: `path` such as
  // {"textDocument", "diagnostic"}; the value must be true, or an object when `object`.
  const Json* client_capability(std::initializer_list<std::string_view> path) const;

 private:
  std::function<bool(std::string_view)> write_;
  std::function<void(std::string_view)> write_error_;
  int64_t next_request_id_ = 1;
  struct Pending {
    std::string method;
    ResultHandler on_result;
  };
  std::map<int64_t, Pending> pending_;
};

}  // namespace kalvo::lsp
