// textDocument/references: from a definition line of the synonym file (or an occurrence
// that it replaces) to every occurrence it replaces in the documents that use the file.
#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/features/references.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

Json references_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const RecordPlace place = request_place(session, document, params);
  bool declaration = false;
  if (const Json* context = optional_member(params, "context")) {
    if (const Json* include = optional_member(*context, "includeDeclaration")) {
      declaration = include->is_boolean() && include->get<bool>();
    }
  }
  const std::unique_ptr<SynonymState> loaded = synonym_file_in(session, document);
  const std::unique_ptr<KvxDocument> kvx =
      loaded == nullptr ? kvx_document(session, document) : nullptr;
  const SynonymState* synonyms = nullptr;
  int32_t entry = -1;
  if (loaded != nullptr) {
    synonyms = loaded.get();
    entry = entry_defined_on(loaded->file, place.record);
  } else if (kvx != nullptr) {
    synonyms = kvx->synonyms;
    const Substitution* s = place.column > kLineWidth
                                ? nullptr
                                : substitution_at(kvx->facts->substitutions, place.record,
                                                  static_cast<int32_t>(place.column));
    if (s != nullptr) entry = s->entry;
  }
  if (synonyms == nullptr || entry < 0 || synonyms->path.empty()) return nullptr;

  Json found = Json::array();
  if (declaration) {
    const TextLines file = text_of(*synonyms);
    const int64_t line = synonyms->file.source.line_of_entry[static_cast<size_t>(entry)];
    found.push_back(location(file, record_range(file, line, session.encoding)));
  }
  for (const TextLines& user : documents_using(session, synonyms->path)) {
    DocumentFacts facts;
    if (read_document_facts(user.text, synonyms->table, facts) != 0) continue;
    std::vector<Occurrence> occurrences;
    append_occurrences(facts.substitutions, entry, occurrences);
    for (const Occurrence& o : occurrences) {
      found.push_back(
          location(user, columns_range(user, o.record, o.first, o.last, session.encoding)));
    }
  }
  return found;
}

}  // namespace kalvo::lsp
