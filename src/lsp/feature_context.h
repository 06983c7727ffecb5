// What the feature requests share: where a request's position is in kalvo's records and
// columns, the editor ranges of record columns, and the synonym file a document is read
// with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "lsp/document_facts.h"
#include "lsp/document_store.h"
#include "lsp/json_rpc.h"
#include "lsp/positions.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

class Session;

// A text with its lines, such as a file that is not open in the editor.
struct TextLines {
  std::string uri;
  std::string text;
  LineIndex lines;
};

// A place in kalvo's terms: a record (from 1) and a byte column (from 1).
struct RecordPlace {
  int64_t record = 1;
  int64_t column = 1;
};

RecordPlace record_place(const TextLines& text, Position position, PositionEncoding encoding);

// Columns first..last (both included) of `record`, as the editor's range.
TextRange columns_range(const TextLines& text, int64_t record, int64_t first, int64_t last,
                        PositionEncoding encoding);
// The data of `record` (up to its first CR or LF), as the editor's range.
TextRange record_range(const TextLines& text, int64_t record, PositionEncoding encoding);

// {"uri": ..., "range": ...}
Json location(const TextLines& text, const TextRange& range);

// The synonym file a .kvx document is read with, read as kalvo reads it.
struct SynonymsInUse {
  // Empty when there is none: the table is empty, as kalvo has it.
  TextLines file;
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymFile synonyms;
  CheckSettings settings;
};

// The open document as a text with its lines.
TextLines text_of(const Document& document);

// Whether the open document is a synonym file rather than a .kvx source.
bool is_synonym_file(Session& session, const Document& document);

// The synonym file of the .kvx document.
std::unique_ptr<SynonymsInUse> synonyms_of(Session& session, const Document& document);

// The synonym file that the open document is.
std::unique_ptr<SynonymsInUse> synonyms_in(Session& session, const Document& document);

// A .kvx document with what the features need of it.
struct KvxDocument {
  TextLines text;
  std::unique_ptr<SynonymsInUse> synonyms;
  DocumentFacts facts;
};

// None for a synonym file, or where the text cannot be read.
std::unique_ptr<KvxDocument> kvx_document(Session& session, const Document& document);

// The .kvx texts that are read with the synonym file `synonym_uri`: the open documents and
// the .kvx files of the workspace folder that are not open.
std::vector<TextLines> documents_using(Session& session, std::string_view synonym_uri);

}  // namespace kalvo::lsp
