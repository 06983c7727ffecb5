#include "lsp/session/document_store.h"

#include <algorithm>
#include <filesystem>

#include "lsp/session/uri.h"

namespace kalvo::lsp {

Document& DocumentStore::open(std::string uri, std::string language_id, int64_t version,
                              std::string text) {
  Document document;
  document.path = path_of_uri(uri);
  document.uri = std::move(uri);
  document.language_id = std::move(language_id);
  document.version = version;
  document.text = std::move(text);
  document.lines = index_lines(document.text);
  if (!document.path.empty()) {
    by_path_[std::filesystem::path(document.path).lexically_normal().generic_string()].insert(
        document.uri);
  }
  auto [place, added] = documents_.insert_or_assign(document.uri, std::move(document));
  (void)added;
  return place->second;
}

const Document* DocumentStore::find_path(const std::string& path) const {
  const auto found = by_path_.find(path);
  return found == by_path_.end() ? nullptr : find(*found->second.begin());
}

Document* DocumentStore::find(std::string_view uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

const Document* DocumentStore::find(std::string_view uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

bool DocumentStore::close(std::string_view uri) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return false;
  if (!found->second.path.empty()) {
    const auto named = by_path_.find(
        std::filesystem::path(found->second.path).lexically_normal().generic_string());
    if (named != by_path_.end()) {
      named->second.erase(found->second.uri);
      if (named->second.empty()) by_path_.erase(named);
    }
  }
  documents_.erase(found);
  return true;
}

TextEdit DocumentStore::edit_of(const Document& document, const std::optional<TextRange>& range,
                                size_t inserted, PositionEncoding encoding) {
  if (!range) return {0, document.text.size(), inserted};
  size_t start = offset_of(document.text, document.lines, range->start, encoding);
  size_t end = offset_of(document.text, document.lines, range->end, encoding);
  if (end < start) std::swap(start, end);
  return {start, end - start, inserted};
}

TextEdit DocumentStore::change(Document& document, const std::optional<TextRange>& range,
                               std::string_view text, PositionEncoding encoding) {
  const TextEdit edit = edit_of(document, range, text.size(), encoding);
  document.text.replace(edit.offset, edit.removed, text);
  document.lines = index_lines(document.text);
  return edit;
}

}  // namespace kalvo::lsp
