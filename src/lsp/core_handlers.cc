// Document sync, settings and diagnostics.
#include "lsp/handlers.h"

#include "lsp/text_sync.h"

namespace kalvo::lsp {

void add_core_handlers(HandlerTable& table) {
  table.on_notification("textDocument/didOpen", did_open);
  table.on_notification("textDocument/didChange", did_change);
  table.on_notification("textDocument/didSave", did_save);
  table.on_notification("textDocument/didClose", did_close);
}

const HandlerTable& handler_table() {
  static const HandlerTable table = [] {
    HandlerTable built;
    add_core_handlers(built);
    add_feature_handlers(built);
    return built;
  }();
  return table;
}

}  // namespace kalvo::lsp
