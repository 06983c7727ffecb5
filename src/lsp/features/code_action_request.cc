// textDocument/codeAction: the quick fixes of the diagnostics the client sends along.
#include <filesystem>

#include "lsp/diagnostics/publish.h"
#include "lsp/features/code_actions.h"
#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {
namespace {

Json action(const TextLines& text, const Fix& fix, const Json& diagnostic,
            PositionEncoding encoding) {
  // Offsets are computed in bytes first and then converted to the client's encoding. An edit that
  // removes nothing yields an empty range, which the client treats as a pure insertion; with
  // `removed` 6 the range covers the six bytes from the column on.
  const size_t begin = offset_of_record(text.lines, fix.edit.record, fix.edit.column);
  const size_t end = begin + static_cast<size_t>(fix.edit.removed);
  const TextRange range{position_of(text.text, text.lines, begin, encoding),
                        position_of(text.text, text.lines, end, encoding)};
  Json edits = Json::array({Json{{"range", to_json(range)}, {"newText", fix.edit.inserted}}});
  return Json{{"title", fix.title},
              {"kind", "quickfix"},
              {"diagnostics", Json::array({diagnostic})},
              {"isPreferred", fix.preferred},
              {"edit", Json{{"changes", Json{{text.uri, std::move(edits)}}}}}};
}

// Without an `only` array every kind is wanted, and the empty kind stands for all kinds. An empty
// array matches nothing, so no fixes are offered.
bool wants_quick_fixes(const Json& context) {
  const Json* only = optional_member(context, "only");
  if (only == nullptr || !only->is_array()) return true;
  for (const Json& kind : *only) {
    if (kind == "quickfix" || kind == "") return true;
  }
  return false;
}

}  // namespace

Json code_action_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  // The parsed range is not used further: the actions follow from the listed diagnostics, not from
  // the selection.
  range_from_json(object_member(params, "range", "range"), "range");
  const Json& context = object_member(params, "context", "context");
  const Json* listed = optional_member(context, "diagnostics");
  if (listed == nullptr || !listed->is_array()) {
    throw RpcError(ErrorCode::invalid_params, "params.context.diagnostics must be an array");
  }
  const Json& diagnostics = *listed;
  Json actions = Json::array();
  // This comes after the parameters are checked, so a malformed request is an error even when no
  // quick fixes are wanted.
  if (!wants_quick_fixes(context)) return actions;
  // A client without codeActionLiteralSupport takes only Commands, which would need a
  // command of the server's own to make the edit: it is offered none.
  const Json* literals =
      session.client_capability({"textDocument", "codeAction", "codeActionLiteralSupport"});
  if (literals == nullptr || !literals->is_object()) return actions;

  const TextLines text = text_of(document);
  const SynonymState* synonyms = synonyms_of(session, document);
  const bool synonym_file =
      synonyms == nullptr && !is_checked(session, document) && !document.path.empty();
  // The documents that use the synonym file, read once for all its diagnostics.
  bool users_read = false;
  std::vector<std::string_view> users;
  std::vector<TextLines> user_texts;
  for (const Json& diagnostic : diagnostics) {
    const Json* code = diagnostic.is_object() ? optional_member(diagnostic, "code") : nullptr;
    const Json* range = diagnostic.is_object() ? optional_member(diagnostic, "range") : nullptr;
    // A single unusable entry is skipped, unlike a missing array, which fails the whole request.
    if (code == nullptr || !code->is_string() || range == nullptr) continue;
    // Only the start of the diagnostic's range counts. It is resolved against the current text, so
    // a diagnostic that has gone stale leads to a place where the fix functions no longer find the
    // finding, and they return none.
    const RecordPlace place = record_place(
        text, range_from_json(*range, "context.diagnostics.range").start, session.encoding);
    std::optional<Fix> fix;
    if (*code == "tab-continuation" && synonyms != nullptr) {
      fix = tab_continuation_fix(text.text, synonyms->table, synonyms->settings, place.record,
                                 place.column);
    } else if (*code == "duplicate-target" && synonym_file) {
      // Finding the users can walk the whole workspace folder, so it waits for the first
      // duplicate-target diagnostic. The flag, not an empty list, records that it was done, as
      // there may be no users at all.
      if (!users_read) {
        users_read = true;
        user_texts = documents_using(
            session, std::filesystem::path(document.path).lexically_normal().generic_string());
        // The views point into `user_texts`, which must stay unchanged for as long as `users` is
        // in use.
        for (const TextLines& user : user_texts) users.push_back(user.text);
      }
      fix = duplicate_target_fix(text.text, place.record, users);
    }
    // A diagnostic can yield two actions; the fix of the cause goes in ahead of the suppression.
    if (fix) actions.push_back(action(text, *fix, diagnostic, session.encoding));
    // Any finding on a source or the synonym file can be suppressed on its line.
    if (const std::optional<Check> check = find_check(code->get<std::string>())) {
      // Cleared so that the fix already added cannot be offered a second time when neither branch
      // below sets one.
      fix = std::nullopt;
      if (synonyms != nullptr) {
        fix = suppression_fix(text.text, synonyms->table, synonyms->settings, place.record,
                              place.column, *check);
      } else if (synonym_file) {
        fix = synonym_suppression_fix(text.text, place.record, *check);
      }
      if (fix) actions.push_back(action(text, *fix, diagnostic, session.encoding));
    }
  }
  return actions;
}

}  // namespace kalvo::lsp
