// kalvo-check's findings as the protocol's diagnostics: the range of the text each is
// about, error where kalvo would stop and warning otherwise, the check's name as code,
// "kalvo-check" as source, its message, and the definition line of the entry involved.
//
// Written as JSON text directly: a document can hold thousands of findings, and they are
// published after every change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/report.h"
#include "lsp/diagnostics/baseline_filter.h"
#include "lsp/session/document_store.h"
#include "lsp/session/positions.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

// The most diagnostics a document's array holds: an editor shows no more than a list of
// that length usefully, and 40,000 findings would make a publish of 11 MB after every
// change.
inline constexpr int64_t kMaxDocumentDiagnostics = 1000;

// The diagnostics array of a checked document, without those `left_out` names (when not
// null). The records' diagnostics are made once and kept in the check (those of a record
// with findings left out are made anew). Where the document has more than `limit`, the
// records whose diagnostics would pass it are left out and a last diagnostic, at the first
// of them, says how many findings were not shown.
void append_document_diagnostics(std::string& out, const Document& document,
                                 DocumentFindings& check, SynonymState& synonyms,
                                 PositionEncoding encoding, const LeftOut* left_out = nullptr,
                                 int64_t limit = kMaxDocumentDiagnostics);

// The diagnostics array of a synonym file: `findings` are about its lines.
void append_synonym_diagnostics(std::string& out, SynonymState& synonyms,
                                const std::vector<Finding>& findings, PositionEncoding encoding);

// The body of a textDocument/publishDiagnostics notification.
std::string publish_body(std::string_view uri, std::optional<int64_t> version,
                         std::string_view diagnostics);

// `text` as a JSON string. The editor's text is UTF-8, so bytes from 0x80 go in as they
// are; only quotes, backslashes and control characters are escaped. (kalvo-check's SARIF
// writer has its own, which also reads text that is not UTF-8.)
void append_utf8_json_string(std::string& out, std::string_view text);

}  // namespace kalvo::lsp
