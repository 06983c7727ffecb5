// Document sync, settings and diagnostics.
#include "lsp/handler_table.h"

#include "lsp/diagnostics/publish.h"
#include "lsp/session/session.h"
#include "lsp/text_sync.h"

namespace kalvo::lsp {

// Ties the method names to their handlers in `table`. pull_diagnostics goes in with on_request
// because its sender waits for a result; the others are notifications, which get no reply. The
// lambda is needed as session_initialized takes the session alone, without the params.
void add_core_handlers(HandlerTable& table) {
  table.on_notification("textDocument/didOpen", did_open);
  table.on_notification("textDocument/didChange", did_change);
  table.on_notification("textDocument/didSave", did_save);
  table.on_notification("textDocument/didClose", did_close);
  table.on_notification("initialized",
                        [](Session& session, const Json&) { session_initialized(session); });
  table.on_notification("workspace/didChangeConfiguration", configuration_changed);
  table.on_notification("workspace/didChangeWatchedFiles", watched_files_changed);
  table.on_request("textDocument/diagnostic", pull_diagnostics);
}

}  // namespace kalvo::lsp
