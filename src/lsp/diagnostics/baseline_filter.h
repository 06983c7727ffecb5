// The findings of an open document that its baseline records: they are not shown, as
// kalvo-check --baseline leaves them out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check/baseline.h"
#include "io/record_file.h"
#include "lsp/session/document_store.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

// By record (from 1), the indexes in RecordCheck::findings of the findings left out.
using LeftOut = std::map<int64_t, std::vector<size_t>>;

// The findings of `check` (the document as checked with `synonyms`) that `entries`
// record, with `uri` the document's URI as the baseline names it. The document is checked
// whole again as kalvo-check checks it, so that each finding has the fingerprint
// kalvo-check gives it (which counts the same finding on identical lines before it).
LeftOut baseline_left_out(const Document& document, const DocumentFindings& check,
                          const SynonymState& synonyms, const std::vector<BaselineEntry>& entries,
                          const std::string& uri, RecordFile& scratch);

}  // namespace kalvo::lsp
