#include "lsp/features/document_facts.h"

#include <memory>

#include "check/build_output_map.h"

namespace kalvo::lsp {

IoStatus read_document_facts(std::string_view text, const SynonymTable& table,
                             DocumentFacts& facts) {
  const auto file = std::make_unique<RecordFile>();
  IoStatus status = open_memory(*file, text, "");
  if (status == 0) status = build_output_map(*file, table, facts.output);
  (void)close_file(*file);
  if (status != 0) return status;
  SubstitutionFinder finder(table);
  status = open_memory(*file, text, "");
  if (status == 0) status = find_document_substitutions(*file, finder, facts.substitutions);
  (void)close_file(*file);
  return status;
}

}  // namespace kalvo::lsp
