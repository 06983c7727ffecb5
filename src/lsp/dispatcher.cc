/*
 * Runs the server's message loop and routes each JSON-RPC message to its handler. serve queues
 * what the reader yields, MessageHandling::read parses a body and notes requests and cancels, and
 * MessageHandling::handle passes the message to the Dispatcher, which answers through the session.
 * Bodies must go through read in the order they came, because a cancel marks only requests already
 * in waiting_. The session's state decides which methods are accepted and when the loop stops.
 */
#include "lsp/dispatcher.h"

#include <deque>
#include <exception>

#include "lsp/handler_table.h"
#include "lsp/lifecycle.h"
#include "lsp/rpc/message_bounds.h"

namespace kalvo::lsp {
namespace {

// Requests read ahead while their bytes are already there, so that a $/cancelRequest
// behind them is seen before they are answered; at most this many.
constexpr size_t kReadAhead = 64;

struct Incoming {
  ReadOutcome outcome;
  ReadMessage read;
};

// The id of a $/cancelRequest, or null.
Json cancelled_id(const Json& message) {
  if (!message.is_object()) return nullptr;
  const auto method = message.find("method");
  // With an id it is a request, not a cancel: it takes a ticket and is dispatched like other
  // methods.
  if (method == message.end() || *method != "$/cancelRequest" || message.contains("id")) {
    return nullptr;
  }
  const Json* params = optional_member(message, "params");
  const Json* id = params != nullptr ? optional_member(*params, "id") : nullptr;
  if (id == nullptr || !(id->is_number_integer() || id->is_string())) return nullptr;
  return *id;
}

bool valid_id(const Json& id) { return id.is_number_integer() || id.is_string(); }

// The id of a request, or null for any other message.
Json request_id(const Json& message) {
  if (!message.is_object() || !message.contains("method")) return nullptr;
  const auto found = message.find("id");
  return found != message.end() && valid_id(*found) ? *found : Json();
}

}  // namespace

class MessageHandling::Dispatcher {
 public:
  explicit Dispatcher(Session& session) : session_(session) {}

  // `cancelled`: a $/cancelRequest for it came while it waited to be answered.
  void dispatch(const Json& message, bool cancelled);
  Session& session() { return session_; }

 private:
  void request(const Json& id, const std::string& method, const Json& params, bool cancelled);
  void notification(const std::string& method, const Json& params);
  void invalid(const Json& id, std::string_view message) {
    session_.send(error_response(id, ErrorCode::invalid_request, message));
  }

  Session& session_;
};

// Checks the envelope step by step, so that an error carries the message's id where that is
// usable. A method with an id is a request, one without a notification.
void MessageHandling::Dispatcher::dispatch(const Json& message, bool cancelled) {
  if (!message.is_object()) {
    invalid(nullptr, "a message must be a JSON object");
    return;
  }
  const auto id_member = message.find("id");
  const bool has_id = id_member != message.end();
  const Json id = has_id && valid_id(*id_member) ? *id_member : Json();
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    invalid(id, "jsonrpc must be \"2.0\"");
    return;
  }
  const auto method = message.find("method");
  if (method == message.end()) {
    const auto result = message.find("result");
    // The id goes on as it came, of whatever type, since the id check comes further down. Where
    // both result and error are present the result counts; an error alone is passed as a null
    // pointer.
    if (has_id && (result != message.end() || message.contains("error"))) {
      session_.answer_received(*id_member, result != message.end() ? &*result : nullptr);
      return;
    }
    invalid(id, "a message needs a method, or a result or error with an id");
    return;
  }
  if (!method->is_string()) {
    invalid(id, "method must be a string");
    return;
  }
  if (has_id && !valid_id(*id_member)) {
    invalid(nullptr, "id must be an integer or a string");
    return;
  }
  const auto params_member = message.find("params");
  // A reference: a didOpen's params hold the whole text.
  static const Json kNone;
  const Json& params = params_member != message.end() ? *params_member : kNone;
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    invalid(id, "params must be an object or an array");
    return;
  }
  const std::string& name = method->get_ref<const std::string&>();
  if (has_id) {
    request(id, name, params, cancelled);
  } else {
    notification(name, params);
  }
}

void MessageHandling::Dispatcher::request(const Json& id, const std::string& method,
                                          const Json& params, bool cancelled) {
  // Tested before the method is looked at, so a cancelled request changes nothing: after a
  // cancelled shutdown the session is still running.
  if (cancelled) {
    session_.send(error_response(id, ErrorCode::request_cancelled, "the request was cancelled"));
    return;
  }
  try {
    if (method == "initialize") {
      if (session_.state != Session::State::starting) {
        throw RpcError(ErrorCode::invalid_request, "the server is initialized already");
      }
      // The state changes only once initialize has returned: if it throws, the session stays in
      // starting and the client can send initialize again.
      session_.send(result_response(id, initialize(session_, params)));
      session_.state = Session::State::running;
      return;
    }
    if (session_.state == Session::State::starting) {
      throw RpcError(ErrorCode::server_not_initialized, "the server is not initialized yet");
    }
    if (session_.state == Session::State::shut_down) {
      throw RpcError(ErrorCode::invalid_request, "the server is shut down");
    }
    if (method == "shutdown") {
      session_.state = Session::State::shut_down;
      session_.send(result_response(id, nullptr));
      return;
    }
    const HandlerTable& table = handler_table();
    const auto found = table.requests.find(method);
    if (found == table.requests.end()) {
      throw RpcError(ErrorCode::method_not_found, "unknown method " + method);
    }
    // The handler finishes before anything is sent, so one that throws gets only the error
    // response from a catch below.
    session_.send(result_response(id, found->second(session_, params)));
  } catch (const RpcError& error) {
    session_.send(error_response(id, error.code, error.what()));
  } catch (const Json::exception& error) {
    // The JSON library throws these when a member is missing or of the wrong type. They derive
    // from std::exception, so this catch must stand before the general one, or they would be
    // answered as internal errors.
    session_.send(error_response(id, ErrorCode::invalid_params, error.what()));
  } catch (const std::exception& error) {
    session_.send(error_response(id, ErrorCode::internal_error, error.what()));
  }
}

void MessageHandling::Dispatcher::notification(const std::string& method, const Json& params) {
  if (method == "exit") {
    // exit counts in any state but gives 0 only after shutdown; straight from running it gives 1.
    session_.exit_status = session_.state == Session::State::shut_down ? 0 : 1;
    session_.state = Session::State::exited;
    return;
  }
  // Before initialize and after shutdown nothing but exit counts.
  if (session_.state != Session::State::running) return;
  const HandlerTable& table = handler_table();
  const auto found = table.notifications.find(method);
  if (found == table.notifications.end()) return;
  try {
    found->second(session_, params);
  } catch (const std::exception& error) {
    session_.log(MessageType::error, method + ": " + error.what());
  }
}

MessageHandling::MessageHandling(Session& session)
    : dispatcher_(std::make_unique<Dispatcher>(session)) {}

MessageHandling::~MessageHandling() = default;

// Parses a body and keeps the list of waiting requests. On failure message stays null, so the
// steps after the parse find neither cancel nor request in it, and handle answers with
// parse_error.
ReadMessage MessageHandling::read(std::string body) {
  ReadMessage read;
  if (std::string problem = beyond_bounds(body); !problem.empty()) {
    // Well-formed or not, no request the server takes.
    read.parse_error = std::move(problem);
    read.parse_code = ErrorCode::invalid_request;
    return read;
  }
  try {
    read.message = Json::parse(body);
  } catch (const Json::parse_error& error) {
    read.parse_error = "the message is not JSON (from byte " + std::to_string(error.byte) + " on)";
  } catch (const Json::exception&) {
    // JSON, but with a number beyond what a double holds.
    read.parse_error = "the message holds a number out of range";
  }
  // Only a request still waiting is cancelled: editors cancel requests already answered
  // too, and a later request may take the same id.
  if (const Json id = cancelled_id(read.message); !id.is_null()) {
    for (Waiting& waiting : waiting_) {
      // One cancel marks one request, the oldest with that id not yet marked. With two requests 7
      // waiting, the first cancel takes the first and a second cancel would take the other.
      if (!waiting.cancelled && waiting.id == id) {
        waiting.cancelled = true;
        break;
      }
    }
  }
  if (Json id = request_id(read.message); !id.is_null()) {
    // Counted up before use, so the first ticket is 1 and 0 stays free for messages that are no
    // request. handle searches by ticket because two waiting requests can have the same id.
    read.ticket = ++tickets_;
    waiting_.push_back(Waiting{read.ticket, std::move(id), false});
    // A host that reads without handling keeps no more than this many.
    if (waiting_.size() > kMostWaiting) waiting_.pop_front();
  }
  return read;
}

void MessageHandling::handle(const ReadMessage& message) {
  if (!message.parse_error.empty()) {
    dispatcher_->session().send(error_response(nullptr, message.parse_code, message.parse_error));
    return;
  }
  bool cancelled = false;
  // The entry is erased before the dispatch, so a cancel read later no longer finds it. A request
  // pushed out of the full list, such as the first of 1025 read without handling, is not found
  // here and counts as not cancelled.
  if (message.ticket != 0) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->ticket == message.ticket) {
        cancelled = it->cancelled;
        waiting_.erase(it);
        break;
      }
    }
  }
  dispatcher_->dispatch(message.message, cancelled);
}

Json result_response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json error_response(const Json& id, ErrorCode code, std::string_view message) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", Json{{"code", static_cast<int32_t>(code)}, {"message", message}}}};
}

int serve(ByteSource& input, Session& session) {
  MessageReader reader(input);
  MessageHandling handling(session);
  std::deque<Incoming> queue;
  bool ended = false;
  auto take = [&] {
    Incoming incoming;
    incoming.outcome = reader.next();
    // The end is queued like a message, so what was read before it is still handled first; the
    // flag only stops reading ahead.
    if (incoming.outcome.kind == ReadOutcome::Kind::end) ended = true;
    if (incoming.outcome.kind == ReadOutcome::Kind::message) {
      incoming.read = handling.read(std::move(incoming.outcome.body));
      incoming.outcome.body = std::string();
    }
    queue.push_back(std::move(incoming));
  };
  // exit ends the loop at once: messages read ahead behind it are not handled.
  while (session.state != Session::State::exited && session.connected) {
    // Waits for input only with nothing left to answer; the read-ahead below goes on only while
    // more_ready says so. Waiting with a request still queued would hang on a client that sends no
    // more until it has its answer.
    if (queue.empty()) take();
    while (!ended && queue.size() < kReadAhead && reader.more_ready()) take();
    Incoming incoming = std::move(queue.front());
    queue.pop_front();
    switch (incoming.outcome.kind) {
      case ReadOutcome::Kind::end:
        if (!incoming.outcome.problem.empty()) {
          session.log(MessageType::error, incoming.outcome.problem);
        }
        session.log(MessageType::error, "the input ended without exit");
        return 1;
      case ReadOutcome::Kind::fault:
        session.log(MessageType::error, incoming.outcome.problem);
        // A fault is logged, not answered, and the outer loop goes on with the next outcome.
        continue;
      case ReadOutcome::Kind::message:
        break;
    }
    handling.handle(incoming.read);
  }
  // A lost connection also ends the loop, and gives 1 whatever exit_status holds.
  return session.state == Session::State::exited ? session.exit_status : 1;
}

}  // namespace kalvo::lsp
