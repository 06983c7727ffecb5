// textDocument/definition: from an occurrence in a .kvx document to its definition line.
#include "lsp/definition.h"
#include "lsp/document_facts.h"
#include "lsp/feature_context.h"
#include "lsp/feature_requests.h"
#include "lsp/protocol.h"
#include "lsp/session.h"

namespace kalvo::lsp {

Json definition_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const Position at = position_from_json(object_member(params, "position", "position"), "position");
  // A position inside a synonym file is answered with null before any facts are read.
  if (is_synonym_file(session, document)) return nullptr;
  const RecordPlace place = record_place(text_of(document), at, session.encoding);
  const std::unique_ptr<SynonymsInUse> synonyms = synonyms_of(session, document);
  DocumentFacts facts;
  // The column is compared first: a place behind column 255 has no element in a Line, and the cast
  // to int32_t below relies on this bound. Facts that cannot be read give null too.
  if (place.column > kLineWidth ||
      read_document_facts(document.text, *synonyms->table, facts) != 0) {
    return nullptr;
  }
  const int64_t line = definition_line_at(facts.substitutions, synonyms->synonyms, place.record,
                                          static_cast<int32_t>(place.column));
  if (line == 0) return nullptr;
  return location(synonyms->file, record_range(synonyms->file, line, session.encoding));
}

}  // namespace kalvo::lsp
