// textDocument/inlayHint: behind each replaced target in the range, the text it becomes.
#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/features/inlay_hints.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

// Goes from the client's positions to records, asks inlay_hints for those, and turns each hint's
// record and column back into a position in session.encoding. A document without a KvxDocument
// gives an empty array, not null.
Json inlay_hint_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const TextRange range = range_from_json(object_member(params, "range", "range"), "range");
  Json hints = Json::array();
  const std::unique_ptr<KvxDocument> kvx = kvx_document(session, document);
  if (kvx == nullptr) return hints;
  const TextLines& text = kvx->text;
  // Only the records are kept, so hints of the first and last line are sent even where they stand
  // outside the range's columns.
  const int64_t first = record_place(text, range.start, session.encoding).record;
  const int64_t last = record_place(text, range.end, session.encoding).record;
  for (const InlayHint& hint : inlay_hints(kvx->facts->substitutions, first, last)) {
    // For a target in columns 11 to 14, hint.column is 14 and the hint goes in front of column 15.
    const size_t behind = offset_of_record(text.lines, hint.record, hint.column + 1);
    hints.push_back(
        Json{{"position", to_json(position_of(text.text, text.lines, behind, session.encoding))},
             {"label", hint.label},
             {"paddingLeft", true}});
  }
  return hints;
}

}  // namespace kalvo::lsp
