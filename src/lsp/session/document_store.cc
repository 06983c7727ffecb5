#include "lsp/session/document_store.h"

#include <algorithm>
#include <filesystem>

#include "lsp/session/uri.h"

namespace kalvo::lsp {

Document& DocumentStore::open(std::string uri, std::string language_id, int64_t version,
                              std::string text) {
  // What it was indexed by before goes with it.
  close(uri);
  Document document;
  document.path = path_of_uri(uri);
  document.uri = std::move(uri);
  document.language_id = std::move(language_id);
  document.version = version;
  document.text = std::move(text);
  document.lines = index_lines(document.text);
  if (!document.path.empty()) {
    document.real_path = real_path_of(document.path);
    by_path_[std::filesystem::path(document.path).lexically_normal().generic_string()].insert(
        document.uri);
    by_path_[document.real_path].insert(document.uri);
  }
  auto [place, added] = documents_.insert_or_assign(document.uri, std::move(document));
  (void)added;
  return place->second;
}

std::string real_path_of(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? std::filesystem::path(path).lexically_normal().generic_string()
               : real.generic_string();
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
    for (const std::string& path :
         {std::filesystem::path(found->second.path).lexically_normal().generic_string(),
          found->second.real_path}) {
      const auto named = by_path_.find(path);
      if (named != by_path_.end()) {
        named->second.erase(found->second.uri);
        if (named->second.empty()) by_path_.erase(named);
      }
    }
  }
  documents_.erase(found);
  return true;
}

namespace {

// Whether a change's positions, read as `start` and `end` in the document, read alike once
// the text from `limit` on has changed. Not where a position lies past its line's end or
// inside a character, nor where what follows `limit` can decide how the bytes in front of
// it read: a CR right in front of it (a line end of its own, or with an LF behind it one
// line end), a byte of a character begun in the 3 bytes in front of it.
bool read_alike(const Document& document, const TextRange& range, size_t start, size_t end,
                size_t limit, PositionEncoding encoding) {
  const std::string_view text = document.text;
  const auto reads = [&](size_t offset, Position position) {
    return position_of(text, document.lines, offset, encoding) == position;
  };
  if (!reads(start, range.start) || !reads(end, range.end)) return false;
  for (size_t at = limit >= 3 ? limit - 3 : 0; at < std::max(start, end); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80 || (byte == '\r' && at + 1 == limit)) return false;
  }
  return true;
}

}  // namespace

size_t plan_splices(const Document& document, std::span<const ContentChange> changes,
                    PositionEncoding encoding, std::vector<Splice>& splices) {
  splices.clear();
  size_t limit = document.text.size();
  for (size_t k = 0; k < changes.size(); ++k) {
    const ContentChange& change = changes[k];
    if (!change.range) {
      if (k > 0) break;
      splices.push_back({0, document.text.size(), change.text});
      limit = 0;
      continue;
    }
    size_t start = offset_of(document.text, document.lines, change.range->start, encoding);
    size_t end = offset_of(document.text, document.lines, change.range->end, encoding);
    if (k > 0 && !read_alike(document, *change.range, start, end, limit, encoding)) break;
    if (end < start) std::swap(start, end);
    if (end > limit) break;
    splices.push_back({start, end - start, change.text});
    limit = start;
  }
  std::reverse(splices.begin(), splices.end());
  return splices.size();
}

std::string spliced_text(std::string_view text, std::span<const Splice> splices) {
  size_t size = text.size();
  for (const Splice& splice : splices) size = size - splice.removed + splice.text.size();
  std::string out;
  out.reserve(size);
  size_t at = 0;
  for (const Splice& splice : splices) {
    out.append(text, at, splice.offset - at);
    out.append(splice.text);
    at = splice.offset + splice.removed;
  }
  out.append(text, at, std::string_view::npos);
  return out;
}

}  // namespace kalvo::lsp
