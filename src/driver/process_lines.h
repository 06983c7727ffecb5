#pragma once

#include <string_view>

#include "io/record_file.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// Turns the input file into the output file record by record and ends the run.
[[noreturn]] void process_lines(RecordFile& input, RecordFile& output, std::string_view base_name,
                                const SynonymTable& table);

}  // namespace kalvo
