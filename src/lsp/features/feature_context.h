// What the feature requests share: where a request's position is in kalvo's records and
// columns, the editor ranges of record columns, and the synonym file a document is read
// with (the workspace's, as the diagnostics read it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/features/document_facts.h"
#include "lsp/rpc/json_rpc.h"
#include "lsp/session/document_store.h"
#include "lsp/session/positions.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

class Session;

// A text with its lines, such as a file that is not open in the editor.
struct TextLines {
  std::string uri;
  std::string text;
  LineIndex lines;
};

TextLines text_of(const Document& document);
TextLines text_of(const SynonymState& synonyms);

// A place in kalvo's terms: a record (from 1) and a byte column (from 1). The empty line
// behind a last LF is the record behind the last.
struct RecordPlace {
  int64_t record = 1;
  int64_t column = 1;
};

RecordPlace record_place(const TextLines& text, Position position, PositionEncoding encoding);

// params.position of a request on `document`, as a place in it.
RecordPlace request_place(const Session& session, const Document& document, const Json& params);

// Columns first..last (both included) of `record`, as the editor's range.
TextRange columns_range(const TextLines& text, int64_t record, int64_t first, int64_t last,
                        PositionEncoding encoding);
// The data of `record` (up to its first CR or LF), as the editor's range.
TextRange record_range(const TextLines& text, int64_t record, PositionEncoding encoding);

// {"uri": ..., "range": ...}
Json location(const TextLines& text, const TextRange& range);

// The synonym file's name as the features show it: relative to the workspace folder when
// it lies inside it.
std::string shown_name(const Session& session, const SynonymState& synonyms);

// The workspace's state of the synonym file that the .kvx document is checked with; none
// for a document that is not checked (not a .kvx source).
const SynonymState* synonyms_of(const Session& session, const Document& document);

// A .kvx document with what the features need of it.
struct KvxDocument {
  TextLines text;
  // The workspace's state of its synonym file.
  const SynonymState* synonyms = nullptr;
  std::shared_ptr<const DocumentFacts> facts;
};

// None for a document that is not checked (not a .kvx source), or whose text cannot be
// read. The facts are read again only when the text or the synonym file has changed.
std::unique_ptr<KvxDocument> kvx_document(Session& session, const Document& document);

// The synonym file that the open document is, as the workspace has it or read now; none
// for a .kvx source.
std::unique_ptr<SynonymState> synonym_file_in(Session& session, const Document& document);

// The .kvx texts that are read with the synonym file at `synonym_path`: the open documents
// and the .kvx files of the workspace folder that are not open, in that order.
std::vector<TextLines> documents_using(Session& session, const std::string& synonym_path);

// The same, one text at a time, so that no more than one is held. Where the index of the
// workspace's files tells in which records `entry` can find its target, `records` holds
// those (from 1, ascending) and a file where it finds it nowhere is not read; else it is
// null.
void each_document_using(
    Session& session, const std::string& synonym_path, int32_t entry,
    const std::function<void(const TextLines& text, const std::vector<int64_t>* records)>& visit);

}  // namespace kalvo::lsp
