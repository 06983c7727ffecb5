// The run of the server: messages read one after the other, each request answered in
// order, until exit or the end of the input.
#pragma once

#include <string_view>

#include "lsp/rpc/json_rpc.h"
#include "lsp/rpc/message_reader.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

// Reads and answers messages until exit (its status: 0 after shutdown, else 1) or the end
// of the input (status 1).
int serve(ByteSource& input, Session& session);

// A response or an error response.
Json result_response(const Json& id, Json result);
Json error_response(const Json& id, ErrorCode code, std::string_view message);

}  // namespace kalvo::lsp
