// Keeping every open document's diagnostics equal to kalvo-check's on its unsaved text:
// what each event of the editor changes, and what is checked and published again.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lsp/rpc/json_rpc.h"
#include "lsp/session/positions.h"

namespace kalvo::lsp {

class Session;
struct Document;
struct Splice;

// Whether the document is a synonym file by its name: kalvo.syn, the file the settings
// name, or else (for a .kvx file) the one that the .kalvo-checkrc over its folder names,
// whatever language id the client gave it (some clients give every file the id of the
// first one they opened with the server).
bool is_synonym_by_name(const Session& session, const Document& document);
// Whether the server checks the document: a .kvx file (by its language id or its name)
// that is no synonym file by its name.
bool is_checked(const Session& session, const Document& document);

void document_opened(Session& session, Document& document);
// Changes of a didChange that plan_splices put in one pass, made to the document and to
// its check.
void change_document(Session& session, Document& document, std::span<const Splice> splices);
// After all changes of a didChange.
void document_changed(Session& session, Document& document);
void document_closed(Session& session, const std::string& uri, const std::string& path);

// The "kalvo" settings object, from initializationOptions, workspace/configuration or
// didChangeConfiguration; null leaves the settings as they are.
void settings_received(Session& session, const Json& settings);
// initialized: the settings asked for and the files watched, where the client can.
void session_initialized(Session& session);
void configuration_changed(Session& session, const Json& params);
void watched_files_changed(Session& session, const Json& params);

// textDocument/diagnostic.
Json pull_diagnostics(Session& session, const Json& params);

}  // namespace kalvo::lsp
