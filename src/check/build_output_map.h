#pragma once

#include "check/check_input.h"
#include "io/record_file.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

// What kalvo writes of the open input file with `table`: the .for text up to where it
// would stop, and the .kvx line and column each line and column of it came from.
// With `lines`, the lines go there as they are made, and `output` keeps only where kalvo
// stops. Returns 0, or the status of the read that failed.
IoStatus build_output_map(RecordFile& input, const SynonymTable& table, KalvoOutput& output,
                          OutputLineSink* lines = nullptr);

}  // namespace kalvo
