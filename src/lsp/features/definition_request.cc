// textDocument/definition: from an occurrence in a .kvx document to its definition line.
#include "lsp/features/definition.h"
#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

Json definition_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const RecordPlace place = request_place(session, document, params);
  const std::unique_ptr<KvxDocument> kvx = kvx_document(session, document);
  // This check has to stand before the cast below, which narrows the column to 32 bits. The
  // nullptr becomes a JSON null, the protocol's answer where there is no definition.
  if (kvx == nullptr || place.column > kLineWidth) return nullptr;
  const SynonymState& synonyms = *kvx->synonyms;
  const int64_t line = definition_line_at(kvx->facts->substitutions, synonyms.file, place.record,
                                          static_cast<int32_t>(place.column));
  if (line == 0) return nullptr;
  // The range is measured in the synonym file's own text, since the answer points there and not
  // into the document.
  const TextLines file = text_of(synonyms);
  return location(file, record_range(file, line, session.encoding));
}

}  // namespace kalvo::lsp
