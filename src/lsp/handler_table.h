// The methods the server answers, each in a file of its own with a one-line registration:
// add_feature_handlers (feature_handlers.cc) lists the language features,
// add_core_handlers (core_handlers.cc) the document sync, settings and diagnostics.
// initialize, shutdown, exit and $/cancelRequest are the dispatcher's own (dispatcher.cc).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

class Session;

// `params` is the message's params, or null when it has none. A request handler returns
// the result or throws RpcError; any other exception is answered as InternalError. A
// notification handler's exceptions are logged.
using RequestHandler = Json (*)(Session& session, const Json& params);
using NotificationHandler = void (*)(Session& session, const Json& params);

struct HandlerTable {
  std::map<std::string, RequestHandler, std::less<>> requests;
  std::map<std::string, NotificationHandler, std::less<>> notifications;

  void on_request(std::string method, RequestHandler handler) {
    requests[std::move(method)] = handler;
  }
  void on_notification(std::string method, NotificationHandler handler) {
    notifications[std::move(method)] = handler;
  }
};

void add_core_handlers(HandlerTable& table);
void add_feature_handlers(HandlerTable& table);

// The table made of both, built once (handler_table.cc).
const HandlerTable& handler_table();

}  // namespace kalvo::lsp
