// find_target from column 1, as apply_synonyms starts every entry, over realistic lines.
#include <benchmark/benchmark.h>

#include "editing/find_target.h"
#include "fixtures.h"

namespace kalvo::bench {
namespace {

void BM_FindTarget(benchmark::State& state, Shape shape) {
  const auto& lines = statement_lines(shape);
  const SynonymTable& table = table_of(shape, 100);
  // The table holds 100 entries whatever the argument; only the first `targets` of them are
  // searched, so the argument must not pass 100.
  const auto targets = static_cast<size_t>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Line& line = lines[i++ % lines.size()];
    int32_t sum = 0;
    for (size_t j = 0; j < targets; ++j) sum += find_target(line, table.entries[j].target, 1);
    benchmark::DoNotOptimize(sum);
  }
  // One iteration searches one line for every target, so with 10 targets 1,000 iterations count as
  // 10,000 calls.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(targets));
  state.SetLabel("items: calls");
}
BENCHMARK_CAPTURE(BM_FindTarget, typical, Shape::typical)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_FindTarget, worst, Shape::worst)->Arg(100);

}  // namespace
}  // namespace kalvo::bench
