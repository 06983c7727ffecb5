// textDocument/references: from a definition line of the synonym file (or an occurrence
// that it replaces) to every occurrence it replaces in the documents that use the file.
#include "lsp/feature_context.h"
#include "lsp/feature_requests.h"
#include "lsp/protocol.h"
#include "lsp/references.h"
#include "lsp/session.h"

namespace kalvo::lsp {

// The entry comes either from the line of the synonym file that defines it or from the
// substitution under the position. The result is null when no entry is found, but an empty array
// when the entry is known and there is nothing to list.
Json references_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const Position at = position_from_json(object_member(params, "position", "position"), "position");
  bool declaration = false;
  if (const Json* context = optional_member(params, "context")) {
    if (const Json* include = optional_member(*context, "includeDeclaration")) {
      // Anything but a boolean counts as false; get<bool>() on another type would throw.
      declaration = include->is_boolean() && include->get<bool>();
    }
  }
  std::unique_ptr<SynonymsInUse> synonyms;
  int32_t entry = -1;
  if (is_synonym_file(session, document)) {
    synonyms = synonyms_in(session, document);
    entry = entry_defined_on(synonyms->synonyms,
                             record_place(text_of(document), at, session.encoding).record);
  } else if (std::unique_ptr<KvxDocument> kvx = kvx_document(session, document)) {
    const RecordPlace place = record_place(kvx->text, at, session.encoding);
    // The column is compared before it is narrowed to int32_t, so a far column cannot be cut down
    // to one inside the line.
    const Substitution* s = place.column > kLineWidth
                                ? nullptr
                                : substitution_at(kvx->facts.substitutions, place.record,
                                                  static_cast<int32_t>(place.column));
    if (s != nullptr) entry = s->entry;
    // Moved out because kvx ends with this branch. This happens without a substitution too; entry
    // is then still -1 and the answer is null.
    synonyms = std::move(kvx->synonyms);
  }
  if (synonyms == nullptr) return nullptr;
  // Must come before entry is used as an index below, where -1 would turn into a huge size_t.
  if (entry < 0 || synonyms->file.uri.empty()) return nullptr;

  Json found = Json::array();
  if (declaration) {
    const int64_t line = synonyms->synonyms.source.line_of_entry[static_cast<size_t>(entry)];
    found.push_back(location(synonyms->file, record_range(synonyms->file, line, session.encoding)));
  }
  for (const TextLines& user : documents_using(session, synonyms->file.uri)) {
    DocumentFacts facts;
    // A document that gives anything but 0 is left out, and the others are still searched.
    if (read_document_facts(user.text, *synonyms->table, facts) != 0) continue;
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
