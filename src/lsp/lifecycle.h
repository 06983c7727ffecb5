// initialize: what the client offers, what the server declares.
#pragma once

#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

class Session;

// Takes the client's capabilities, workspace folder and initializationOptions into the
// session; the result of the request.
Json initialize(Session& session, const Json& params);

// The capabilities the server declares.
Json server_capabilities(const Session& session);

}  // namespace kalvo::lsp
