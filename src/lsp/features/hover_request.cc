// textDocument/hover on a .kvx document.
#include <algorithm>

#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/features/hover.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

Json hover_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const RecordPlace place = request_place(session, document, params);
  const std::unique_ptr<KvxDocument> kvx = kvx_document(session, document);
  if (kvx == nullptr) return nullptr;
  const Hover hover =
      hover_at(kvx->facts->output, kvx->facts->substitutions, kvx->synonyms->file,
               shown_name(session, *kvx->synonyms), place.record,
               static_cast<int32_t>(std::min<int64_t>(place.column, kLineWidth + 1)));
  if (hover.markdown.empty()) return nullptr;
  // Markdown unless the client takes only plain text, which shows it readably too.
  std::string kind = "markdown";
  if (const Json* formats = session.client_capability({"textDocument", "hover", "contentFormat"});
      formats != nullptr && formats->is_array() && !formats->empty() &&
      std::find(formats->begin(), formats->end(), Json("markdown")) == formats->end()) {
    kind = "plaintext";
  }
  Json result{{"contents", Json{{"kind", kind}, {"value", hover.markdown}}}};
  if (hover.first > 0) {
    result["range"] =
        to_json(columns_range(kvx->text, place.record, hover.first, hover.last, session.encoding));
  }
  return result;
}

}  // namespace kalvo::lsp
