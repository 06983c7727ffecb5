// What the editor features need of a .kvx document: what kalvo writes of it, and which
// synonym replaced which text, both from kalvo's own pipeline.
#pragma once

#include <string_view>

#include "check/check_input.h"
#include "io/record_file.h"
#include "lsp/features/substitutions.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

struct DocumentFacts {
  KalvoOutput output;
  DocumentSubstitutions substitutions;
};

// Of the document text `text` with `table`. Returns 0, or the status of a read that failed.
IoStatus read_document_facts(std::string_view text, const SynonymTable& table,
                             DocumentFacts& facts);

}  // namespace kalvo::lsp
