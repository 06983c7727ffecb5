/*
 * Answers the initialize request by filling the session from the params and then building the
 * reply from that session. The order matters: the client's capabilities are stored before the
 * encoding is negotiated, and the reply declares the encoding that was chosen. Params that are no
 * object, or that lack a capabilities object, throw RpcError before anything is stored.
 */
#include "lsp/lifecycle.h"

#include "lsp/diagnostics/publish.h"
#include "lsp/session/session.h"
#include "lsp/session/uri.h"
#include "lsp/session/workspace.h"

#ifndef KALVO_VERSION
#define KALVO_VERSION "unknown"
#endif

namespace kalvo::lsp {
namespace {

// The client's order of preference is not followed: utf-8 wins wherever it stands, so a list of
// utf-16, utf-8 gives utf8. Without a list, or without that name in it, the answer is utf16, the
// protocol's default.
PositionEncoding negotiate_encoding(const Session& session) {
  const Json* offered = session.client_capability({"general", "positionEncodings"});
  if (offered != nullptr && offered->is_array()) {
    for (const Json& name : *offered) {
      if (name == "utf-8") return PositionEncoding::utf8;
    }
  }
  return PositionEncoding::utf16;
}

// The first source holding a string wins: the first workspace folder, then rootUri, then rootPath,
// which is a path already and is not converted. Empty when none does.
std::string workspace_folder(const Json& params) {
  if (const Json* folders = optional_member(params, "workspaceFolders");
      folders != nullptr && folders->is_array() && !folders->empty()) {
    if (const Json* uri = optional_member(folders->front(), "uri"); uri && uri->is_string()) {
      return path_of_uri(uri->get<std::string>());
    }
  }
  if (const Json* uri = optional_member(params, "rootUri"); uri && uri->is_string()) {
    return path_of_uri(uri->get<std::string>());
  }
  if (const Json* path = optional_member(params, "rootPath"); path && path->is_string()) {
    return path->get<std::string>();
  }
  return {};
}

}  // namespace

Json initialize(Session& session, const Json& params) {
  object_params(params);
  session.client_capabilities = object_member(params, "capabilities", "capabilities");
  session.encoding = negotiate_encoding(session);
  session.workspace_folder = workspace_folder(params);
  // A lone slash has to stay, since it is the root: "/work//" becomes "/work", and "//" becomes
  // "/".
  while (session.workspace_folder.size() > 1 && session.workspace_folder.back() == '/') {
    session.workspace_folder.pop_back();
  }
  if (const Json* options = optional_member(params, "initializationOptions")) {
    if (const Json* kalvo = optional_member(*options, "kalvo")) settings_received(session, *kalvo);
  }
  return Json{{"capabilities", server_capabilities(session)},
              {"serverInfo", Json{{"name", "kalvo-lsp"}, {"version", KALVO_VERSION}}}};
}

Json server_capabilities(const Session& session) {
  constexpr int32_t kIncremental = 2;
  return Json{
      {"positionEncoding", encoding_name(session.encoding)},
      {"textDocumentSync",
       Json{{"openClose", true}, {"change", kIncremental}, {"save", Json{{"includeText", false}}}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"codeActionProvider", Json{{"codeActionKinds", Json::array({"quickfix"})}}},
      {"documentSymbolProvider", true},
      {"inlayHintProvider", true},
      {"diagnosticProvider", Json{{"identifier", "kalvo-check"},
                                  {"interFileDependencies", true},
                                  {"workspaceDiagnostics", false}}},
  };
}

}  // namespace kalvo::lsp
