// didOpen, didChange, didSave, didClose: the document store kept as the editor has it.
#pragma once

#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

class Session;

void did_open(Session& session, const Json& params);
void did_change(Session& session, const Json& params);
void did_save(Session& session, const Json& params);
void did_close(Session& session, const Json& params);

}  // namespace kalvo::lsp
