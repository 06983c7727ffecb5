// The documents the editor has open, with their unsaved text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lsp/session/positions.h"

namespace kalvo::lsp {

struct Document {
  std::string uri;
  // The file the document is, from a file: URI; empty for any other scheme.
  std::string path;
  // The same with every link resolved, where the file is there (see real_path_of).
  std::string real_path;
  std::string language_id;
  int64_t version = 0;
  std::string text;
  LineIndex lines;
};

// One change of a didChange: `range` (in the session's encoding; none for the whole text)
// replaced by `text`.
struct ContentChange {
  std::optional<TextRange> range;
  std::string_view text;
};

// The bytes [offset, offset + removed) of a text replaced by `text`.
struct Splice {
  size_t offset = 0;
  size_t removed = 0;
  std::string_view text;
};

// How many of `changes`, from the first, can be made in one pass over the text: each one
// after the first stands wholly in front of the one before it (as editors send the edits of
// several cursors, from the last up), with positions that the text before any of them
// reads exactly, so that every position is read in the document as it is. Their splices
// into `splices`, in the order of the text. At least one when there is any change.
size_t plan_splices(const Document& document, std::span<const ContentChange> changes,
                    PositionEncoding encoding, std::vector<Splice>& splices);

// The text with `splices` (in the order of the text, none overlapping) made, in one pass.
std::string spliced_text(std::string_view text, std::span<const Splice> splices);

// `path` with every link resolved, where the file is there; else `path` lexically normal.
// A file reached through a link is the same file as the one it names.
std::string real_path_of(const std::string& path);

class DocumentStore {
 public:
  // Opening a document that is open already replaces it.
  Document& open(std::string uri, std::string language_id, int64_t version, std::string text);
  Document* find(std::string_view uri);
  const Document* find(std::string_view uri) const;
  // False when it was not open.
  bool close(std::string_view uri);
  // The open document of the file at `path` (lexically normal), named so or reached
  // through links: the first by URI where several URIs name it.
  const Document* find_path(const std::string& path) const;

  // By URI.
  const std::map<std::string, Document, std::less<>>& all() const { return documents_; }

 private:
  std::map<std::string, Document, std::less<>> documents_;
  // The URIs of each path, made lexically normal.
  std::unordered_map<std::string, std::set<std::string>> by_path_;
};

}  // namespace kalvo::lsp
