// The language features: hover, definition, references, code actions, document symbols and
// inlay hints. Each handler lives in a file of its own; one line here registers it.
#include "lsp/handlers.h"

namespace kalvo::lsp {

void add_feature_handlers([[maybe_unused]] HandlerTable& table) {
  // table.on_request("textDocument/hover", hover);
}

}  // namespace kalvo::lsp
