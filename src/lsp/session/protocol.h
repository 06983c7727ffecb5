// The protocol's shapes that many methods share: positions, ranges, the document a request
// is about.
#pragma once

#include <string_view>

#include "lsp/rpc/json_rpc.h"
#include "lsp/session/positions.h"

namespace kalvo::lsp {

class Session;
struct Document;

// {"line": L, "character": C}; InvalidParams naming `where` otherwise.
Position position_from_json(const Json& value, std::string_view where);
TextRange range_from_json(const Json& value, std::string_view where);
Json to_json(Position position);
Json to_json(const TextRange& range);

// params.textDocument.uri.
std::string_view document_uri(const Json& params);

// The open document that params.textDocument names; InvalidParams when it is not open.
Document& open_document(Session& session, const Json& params);

// A range of bytes of a document as the editor's range.
TextRange range_of_offsets(const Document& document, size_t begin, size_t end,
                           PositionEncoding encoding);

}  // namespace kalvo::lsp
