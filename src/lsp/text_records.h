// A document's text, held in memory, read record by record as kalvo reads a file.
#pragma once

#include <string_view>

#include "io/record_file.h"

namespace kalvo::lsp {

// Opens `text` in `file` (which must be closed) from its first byte.
IoStatus open_text(RecordFile& file, std::string_view text);

}  // namespace kalvo::lsp
