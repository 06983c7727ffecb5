// textDocument/documentSymbol: the program units of a .kvx document.
#include "lsp/features/document_symbols.h"
#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {
namespace {

// The protocol's SymbolKind: Module for a main program and a BLOCK DATA, Function for a
// subprogram.
int symbol_kind(ProgramUnit::Kind kind) {
  switch (kind) {
    case ProgramUnit::Kind::subroutine:
    case ProgramUnit::Kind::function:
      return 12;
    default:
      return 2;
  }
}

}  // namespace

Json document_symbol_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  Json symbols = Json::array();
  const std::unique_ptr<KvxDocument> kvx = kvx_document(session, document);
  // A document without facts answers with an empty list, not with null.
  if (kvx == nullptr) return symbols;
  const TextLines& text = kvx->text;
  const Json* hierarchical = session.client_capability(
      {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
  // A missing capability and one that is not a boolean both count as no. The type is tested before
  // get<bool>, which throws on other JSON types.
  const bool nested =
      hierarchical != nullptr && hierarchical->is_boolean() && hierarchical->get<bool>();
  for (const ProgramUnit& unit :
       program_units(kvx->facts->output, kvx->synonyms->settings.line_length)) {
    const TextRange first = record_range(text, unit.first_record, session.encoding);
    // The range runs from the start of the unit's first record to the end of its last, so it takes
    // in the whole body.
    const TextRange range{first.start, record_range(text, unit.last_record, session.encoding).end};
    // The protocol wants a name that is not empty, so a unit without one shows its detail instead.
    const std::string name = unit.name.empty() ? unit.detail : unit.name;
    if (!nested) {
      // The flat form has no detail or selection range, and it carries a location that names the
      // document along with the range.
      symbols.push_back(Json{
          {"name", name}, {"kind", symbol_kind(unit.kind)}, {"location", location(text, range)}});
      continue;
    }
    // A name_first of 0 means that the name has no known place in the document, so the whole first
    // record is selected. Either choice lies in the first record and so inside `range`, as the
    // protocol demands.
    const TextRange selection = unit.name_first > 0
                                    ? columns_range(text, unit.first_record, unit.name_first,
                                                    unit.name_last, session.encoding)
                                    : first;
    symbols.push_back(Json{{"name", name},
                           {"detail", unit.detail},
                           {"kind", symbol_kind(unit.kind)},
                           {"range", to_json(range)},
                           {"selectionRange", to_json(selection)}});
  }
  return symbols;
}

}  // namespace kalvo::lsp
