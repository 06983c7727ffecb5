// textDocument/hover on a .kvx document.
#include <algorithm>

#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/features/hover.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

// Position and facts are both taken from the same open document, so record and column fit the
// output and substitutions they are looked up in. A null result becomes JSON null, the protocol's
// answer for no hover.
Json hover_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const RecordPlace place = request_place(session, document, params);
  const std::unique_ptr<KvxDocument> kvx = kvx_document(session, document);
  if (kvx == nullptr) return nullptr;
  // Markdown unless the client takes only plain text, which then gets no Markdown marks.
  HoverFormat format = HoverFormat::markdown;
  // A missing, malformed or empty list keeps Markdown; plain text needs a list that names formats
  // but not "markdown".
  if (const Json* formats = session.client_capability({"textDocument", "hover", "contentFormat"});
      formats != nullptr && formats->is_array() && !formats->empty() &&
      std::find(formats->begin(), formats->end(), Json("markdown")) == formats->end()) {
    format = HoverFormat::plaintext;
  }
  // The column is capped before the cast to 32 bits. A place far to the right still ends up at
  // kLineWidth + 1, behind the last column that counts.
  const Hover hover =
      hover_at(kvx->facts->output, kvx->facts->substitutions, kvx->synonyms->file,
               shown_name(session, *kvx->synonyms), place.record,
               static_cast<int32_t>(std::min<int64_t>(place.column, kLineWidth + 1)), format);
  if (hover.text.empty()) return nullptr;
  const std::string kind = format == HoverFormat::plaintext ? "plaintext" : "markdown";
  Json result{{"contents", Json{{"kind", kind}, {"value", hover.text}}}};
  // Columns count from 1, so 0 means that no occurrence was hit and the range is left out.
  if (hover.first > 0) {
    result["range"] =
        to_json(columns_range(kvx->text, place.record, hover.first, hover.last, session.encoding));
  }
  return result;
}

}  // namespace kalvo::lsp
