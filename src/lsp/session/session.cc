/*
 * Frames outgoing messages for the write callback and matches the client's answers to the handlers
 * of the requests sent. Everything that goes to the client passes through send_body, which writes
 * nothing once `connected` is false. Request ids come from one rising counter, and pending_ keeps
 * a handler under its id until the answer comes or a newer request displaces it.
 */
#include "lsp/session/session.h"

#include "lsp/session/workspace.h"

namespace kalvo::lsp {

Session::Session(std::function<bool(std::string_view)> write,
                 std::function<void(std::string_view)> write_error)
    : workspace(std::make_unique<Workspace>()),
      write_(std::move(write)),
      write_error_(std::move(write_error)) {}

// Defined here because the header only declares Workspace, and the unique_ptr needs the whole type
// to delete it.
Session::~Session() = default;

void Session::send(const Json& message) { send_body(serialize(message)); }

void Session::send_body(std::string_view body) {
  if (!connected) return;
  std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  frame += body;
  if (!write_(frame)) {
    // Nothing more can reach the client: the run ends with 1 at the next message.
    connected = false;
    write_error_("kalvo-lsp: writing to the client failed; the run ends\n");
  }
}

void Session::notify(std::string_view method, Json params) {
  send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void Session::request(std::string_view method, Json params, ResultHandler on_result) {
  const int64_t id = next_request_id_++;
  if (on_result) {
    // Dropping the older request of the method makes its late answer find no entry, so it is
    // ignored.
    for (auto it = pending_.begin(); it != pending_.end();) {
      it = it->second.method == method ? pending_.erase(it) : std::next(it);
    }
    // Ids only rise and the map is ordered by them, so the first entry is the oldest.
    if (pending_.size() == kMaxPending) pending_.erase(pending_.begin());
    pending_[id] = Pending{std::string(method), std::move(on_result)};
  }
  Json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  // A request without params (workspace/diagnostic/refresh) has no member for them.
  if (!params.is_null()) message["params"] = std::move(params);
  send(message);
}

void Session::answer_received(const Json& id, const Json* result) {
  if (!id.is_number_integer()) return;
  const auto found = pending_.find(id.get<int64_t>());
  if (found == pending_.end()) return;
  // Taken out before the call: the handler may itself call request, which changes pending_.
  const ResultHandler handler = std::move(found->second.on_result);
  pending_.erase(found);
  if (handler) handler(*this, result != nullptr ? *result : Json());
}

void Session::log(MessageType type, std::string_view text) {
  std::string line = "kalvo-lsp: ";
  line += text;
  line += '\n';
  write_error_(line);
  notify("window/logMessage", Json{{"type", static_cast<int32_t>(type)}, {"message", text}});
}

void Session::show(MessageType type, std::string_view text) {
  notify("window/showMessage", Json{{"type", static_cast<int32_t>(type)}, {"message", text}});
}

void Session::tell(MessageType type, std::string_view text) {
  notify("window/logMessage", Json{{"type", static_cast<int32_t>(type)}, {"message", text}});
  show(type, text);
}

const Json* Session::client_capability(std::initializer_list<std::string_view> path) const {
  const Json* at = &client_capabilities;
  for (const std::string_view name : path) {
    at = optional_member(*at, name);
    if (at == nullptr) return nullptr;
  }
  return at;
}

}  // namespace kalvo::lsp
