// kalvo-check's findings on a document, kept record by record and checked again after an
// edit only as far as the edit can reach.
//
// A record is checked the way kalvo-check checks it, but what the checker finds in it can
// depend on the records before it: a character or Hollerith constant, and the statement it
// stands in, go on in continuation lines. A record that begins a statement whatever stands
// before it (its label field, with all synonyms applied, is blank or digits and its
// column 6 a blank or 0) cuts that dependence: the checker reads it, and everything behind
// it, alike whatever came first. So after an edit the records from the last such record in
// front of the edit up to the first one behind it are checked again, as a text of their
// own, and the rest keep their findings. A document that holds a suppression (a "*:" line
// with kalvo-check: in it) is checked whole: a disable range reaches over any number of
// records, and whether a suppression was used is only known at the end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lsp/session/document_store.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

// Checks the whole document.
void check_document(const Document& document, SynonymState& synonyms, RecordFile& scratch,
                    DocumentFindings& check);

// Makes `splices` (in the order of the text, none overlapping: see plan_splices) in the
// document in one pass, and checks again the records they reach, each stretch once. Those
// stretches into `replaced`, or false where the document was checked whole.
bool splice_document(Document& document, DocumentFindings& check, std::span<const Splice> splices,
                     SynonymState& synonyms, RecordFile& scratch,
                     std::vector<RecordWindow>* replaced = nullptr);

// Checks `text` as a file of its own for where each entry finds its target: in `found`,
// one set a record (record r at r - 1), as many as the text has.
void find_entries(std::string_view text, SynonymState& synonyms, RecordFile& scratch,
                  std::vector<TableFacts::EntrySet>& found);

// Whether the record in `line` (`columns` of data) begins a statement whatever stands
// before it, with the table of `synonyms` and the line length (0 for none).
bool starts_statement(Line line, int32_t columns, const SynonymState& synonyms,
                      int32_t line_length);

}  // namespace kalvo::lsp
