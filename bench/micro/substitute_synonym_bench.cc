// substitute_synonym at the occurrences that find_target reports in realistic lines. Each
// iteration copies the line first (255 bytes), since the substitution rewrites it.
#include <benchmark/benchmark.h>

#include <vector>

#include "editing/find_target.h"
#include "editing/substitute_synonym.h"
#include "fixtures.h"

namespace kalvo::bench {
namespace {

// Borrows its line and entry from the fixture caches, which live to the end of the program and
// aren't changed once filled.
struct Occurrence {
  const Line* line;
  const Synonym* entry;
  int32_t column;
};

std::vector<Occurrence> occurrences(Shape shape) {
  std::vector<Occurrence> found;
  const SynonymTable& table = table_of(shape, 100);
  for (const Line& line : statement_lines(shape)) {
    for (int32_t j = 0; j < table.count; ++j) {
      const Synonym& entry = table.entries[static_cast<size_t>(j)];
      // The search starts at column 1 and is made once for each pair, so a line gives at most one
      // occurrence per entry, however often the target stands in it. Columns count from 1; a
      // result of 0 or less means not found.
      const int32_t column = find_target(line, entry.target, 1);
      if (column > 0) found.push_back({&line, &entry, column});
    }
  }
  return found;
}

void BM_SubstituteSynonym(benchmark::State& state, Shape shape) {
  const std::vector<Occurrence> found = occurrences(shape);
  Line scratch;
  size_t i = 0;
  for (auto _ : state) {
    const Occurrence& o = found[i++ % found.size()];
    // The column holds only for the untouched line, so each substitution needs a fresh copy.
    scratch = *o.line;
    benchmark::DoNotOptimize(
        substitute_synonym(scratch, o.entry->target, o.entry->synonym, o.column));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: substitutions");
}
BENCHMARK_CAPTURE(BM_SubstituteSynonym, typical, Shape::typical);
BENCHMARK_CAPTURE(BM_SubstituteSynonym, worst, Shape::worst);

}  // namespace
}  // namespace kalvo::bench
