// What the editor features need of a .kvx document: what kalvo writes of it, and which
// synonym replaced which text, both from kalvo's own pipeline.
#pragma once

#include <span>
#include <string_view>

#include "check/check_input.h"
#include "io/record_file.h"
#include "lsp/features/substitutions.h"
#include "lsp/session/positions.h"
#include "lsp/session/workspace.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

struct DocumentFacts {
  KalvoOutput output;
  DocumentSubstitutions substitutions;
};

// Of the document text `text` with `table`. Returns 0, or the status of a read that failed.
IoStatus read_document_facts(std::string_view text, const SynonymTable& table,
                             DocumentFacts& facts);

// Makes `facts`, read of a text before an edit, those of `text` (its records at `lines`)
// after it, where `windows` (in the order of the text) are the records the edit replaced:
// what kalvo writes of a record and the substitutions in it rest on that record alone,
// until kalvo stops. The windows' records are read again as a text of their own, the
// others moved. False where kalvo stops in either text, or a read fails: then the facts
// must be read whole.
bool splice_document_facts(DocumentFacts& facts, std::string_view text, const LineIndex& lines,
                           std::span<const RecordWindow> windows, const SynonymTable& table);

}  // namespace kalvo::lsp
