// Realistic inputs for the micro-benchmarks, taken from the seeded typical workload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line.h"
#include "synonyms/synonym_table.h"
#include "workload.h"

namespace kalvo::bench {

inline constexpr uint64_t kMicroSeed = 1977;

// The workload of a shape, made once.
const Workload& workload_of(Shape shape);

// The lines that the pipeline edits (neither dropped nor comments), as Lines.
const std::vector<Line>& statement_lines(Shape shape);

// A table of the first `count` definitions of the workload.
const SynonymTable& table_of(Shape shape, int32_t count);

}  // namespace kalvo::bench
