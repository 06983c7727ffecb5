// The language features: hover, definition, references, code actions, document symbols and
// inlay hints. Each handler lives in a file of its own; one line here registers it.
#include "lsp/handler_table.h"

#include "lsp/features/feature_requests.h"

namespace kalvo::lsp {

void add_feature_handlers(HandlerTable& table) {
  table.on_request("textDocument/hover", hover_request);
  table.on_request("textDocument/definition", definition_request);
  table.on_request("textDocument/references", references_request);
  table.on_request("textDocument/codeAction", code_action_request);
  table.on_request("textDocument/documentSymbol", document_symbol_request);
  table.on_request("textDocument/inlayHint", inlay_hint_request);
}

}  // namespace kalvo::lsp
