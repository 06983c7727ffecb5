// The functions that the language server's WebAssembly module gives JavaScript
// (editors/vscode/web/server-worker.js wraps them).
#include <emscripten/emscripten.h>

#include <string>

#include "web/lsp_endpoint.h"

namespace {

kalvo::web::LspEndpoint& endpoint() {
  static kalvo::web::LspEndpoint the_endpoint;
  return the_endpoint;
}

// What the last feed sent: the bodies, each ending in a NUL (a body never holds one).
std::string g_sent;

}  // namespace

extern "C" {

// Handles one message body (`size` bytes) and returns the bodies sent meanwhile, each
// ending in a NUL, kalvo_lsp_sent_size() bytes in all; they stay until the next call.
EMSCRIPTEN_KEEPALIVE const char* kalvo_lsp_feed(const char* body, int size) {
  g_sent.clear();
  for (const std::string& sent :
       endpoint().feed(std::string(body, size > 0 ? static_cast<size_t>(size) : 0))) {
    g_sent += sent;
    g_sent += '\0';
  }
  return g_sent.data();
}

EMSCRIPTEN_KEEPALIVE int kalvo_lsp_sent_size() { return static_cast<int>(g_sent.size()); }

// -1 while the server runs; after exit 0 when shutdown came first, else 1.
EMSCRIPTEN_KEEPALIVE int kalvo_lsp_exit_status() {
  return endpoint().exited() ? endpoint().exit_status() : -1;
}

}  // extern "C"
