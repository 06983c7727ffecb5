// The documents the editor has open, with their unsaved text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lsp/session/positions.h"

namespace kalvo::lsp {

struct Document {
  std::string uri;
  // The file the document is, from a file: URI; empty for any other scheme.
  std::string path;
  std::string language_id;
  int64_t version = 0;
  std::string text;
  LineIndex lines;
};

// What one change did to the text: `removed` bytes at `offset` became `inserted` bytes.
struct TextEdit {
  size_t offset = 0;
  size_t removed = 0;
  size_t inserted = 0;
};

class DocumentStore {
 public:
  // Opening a document that is open already replaces it.
  Document& open(std::string uri, std::string language_id, int64_t version, std::string text);
  Document* find(std::string_view uri);
  const Document* find(std::string_view uri) const;
  // False when it was not open.
  bool close(std::string_view uri);
  // The open document of the file at `path` (lexically normal): the first by URI where
  // several URIs name it.
  const Document* find_path(const std::string& path) const;

  // The bytes that replacing `range` (in `encoding`, the whole text when there is none)
  // by `inserted` bytes touches, before the text changes.
  static TextEdit edit_of(const Document& document, const std::optional<TextRange>& range,
                          size_t inserted, PositionEncoding encoding);
  // Replaces `range` (in `encoding`), or the whole text when there is none, by `text`.
  static TextEdit change(Document& document, const std::optional<TextRange>& range,
                         std::string_view text, PositionEncoding encoding);

  // By URI.
  const std::map<std::string, Document, std::less<>>& all() const { return documents_; }

 private:
  std::map<std::string, Document, std::less<>> documents_;
  // The URIs of each path, made lexically normal.
  std::unordered_map<std::string, std::set<std::string>> by_path_;
};

}  // namespace kalvo::lsp
