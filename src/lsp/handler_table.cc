/*
 * Fills the shared table on first call; features, registered last, win a name clash.
 */
#include "lsp/handler_table.h"

namespace kalvo::lsp {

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
