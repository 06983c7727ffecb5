// Hover on a line of a .kvx document: the lines kalvo writes of it, and on a target
// occurrence the definitions that replaced it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "lsp/features/substitutions.h"

namespace kalvo::lsp {

// Markdown, or plain text for a client that shows no Markdown (its fences and backticks
// would stand there raw).
enum class HoverFormat : uint8_t { markdown, plaintext };

struct Hover {
  // Empty where there is nothing to tell (a record the document does not have).
  std::string text;
  // The input columns of the occurrence it is about (both included); 0 for the line.
  int32_t first = 0;
  int32_t last = 0;
};

// At input column `column` (from 1) of record `record` (from 1). `output` is what kalvo
// writes of the document, `substitutions` what its synonyms did, both with the table of
// `synonyms`.
// `file_name`: the synonym file as the definitions name it.
Hover hover_at(const KalvoOutput& output, const DocumentSubstitutions& substitutions,
               const SynonymFile& synonyms, std::string_view file_name, int64_t record,
               int32_t column, HoverFormat format = HoverFormat::markdown);

}  // namespace kalvo::lsp
