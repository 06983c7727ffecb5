// The handlers of the language features, registered in feature_handlers.cc.
#pragma once

#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

class Session;

Json hover_request(Session& session, const Json& params);
Json definition_request(Session& session, const Json& params);
Json references_request(Session& session, const Json& params);
Json code_action_request(Session& session, const Json& params);
Json document_symbol_request(Session& session, const Json& params);
Json inlay_hint_request(Session& session, const Json& params);

}  // namespace kalvo::lsp
