// What the server knows beyond the open documents: the settings, the synonym files and
// the diagnostics last published. Filled in by the diagnostics' own files.
#pragma once

namespace kalvo::lsp {

struct Workspace {};

}  // namespace kalvo::lsp
