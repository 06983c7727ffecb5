/*
 * Reads positions, ranges and the open document out of a request's JSON params, and writes
 * positions and ranges back as JSON. A value of the wrong shape leaves as an RpcError with
 * invalid_params. Each reader passes its own dotted path down to the next, so that the error can
 * name the member at fault.
 */
#include "lsp/session/protocol.h"

#include <string>

#include "lsp/session/document_store.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

Position position_from_json(const Json& value, std::string_view where) {
  const std::string at(where);
  if (!value.is_object()) {
    throw RpcError(ErrorCode::invalid_params, "params." + at + " must be an object");
  }
  Position position;
  position.line = integer_member(value, "line", at + ".line");
  position.character = integer_member(value, "character", at + ".character");
  // Only the lower bound is checked here: a line or character past the end of the text gets
  // through.
  if (position.line < 0 || position.character < 0) {
    throw RpcError(ErrorCode::invalid_params, "params." + at + " must not be negative");
  }
  return position;
}

TextRange range_from_json(const Json& value, std::string_view where) {
  const std::string at(where);
  if (!value.is_object()) {
    throw RpcError(ErrorCode::invalid_params, "params." + at + " must be an object");
  }
  TextRange range;
  // With `where` as "range", the line of the start is read under the path "range.start.line".
  range.start = position_from_json(object_member(value, "start", at + ".start"), at + ".start");
  range.end = position_from_json(object_member(value, "end", at + ".end"), at + ".end");
  return range;
}

Json to_json(Position position) {
  return Json{{"line", position.line}, {"character", position.character}};
}

Json to_json(const TextRange& range) {
  return Json{{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

std::string_view document_uri(const Json& params) {
  const Json& document = object_member(object_params(params), "textDocument", "textDocument");
  return string_member(document, "uri", "textDocument.uri");
}

Document& open_document(Session& session, const Json& params) {
  const std::string_view uri = document_uri(params);
  Document* document = session.documents.find(uri);
  if (document == nullptr) {
    throw RpcError(ErrorCode::invalid_params, "the document " + std::string(uri) + " is not open");
  }
  // No copy is made: the caller works on the document that the session's store found.
  return *document;
}

TextRange range_of_offsets(const Document& document, size_t begin, size_t end,
                           PositionEncoding encoding) {
  return {position_of(document.text, document.lines, begin, encoding),
          position_of(document.text, document.lines, end, encoding)};
}

}  // namespace kalvo::lsp
