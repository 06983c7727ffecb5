// apply_synonyms with 0, 10 and 100 synonyms over realistic edited lines, and with 100
// over the worst-case lines, and the same two with targets that share a prefix: as a plain call
// (which indexes the table each time) and as the pipeline calls it. Each iteration copies the line
// first.
#include <benchmark/benchmark.h>

#include "driver/apply_synonyms_or_stop.h"
#include "fixtures.h"

namespace kalvo::bench {
namespace {

void BM_ApplySynonyms(benchmark::State& state, Shape shape) {
  const auto& lines = statement_lines(shape);
  const SynonymTable& table = table_of(shape, static_cast<int32_t>(state.range(0)));
  Line scratch;
  size_t i = 0;
  for (auto _ : state) {
    scratch = lines[i++ % lines.size()];
    apply_synonyms_or_stop(scratch, table, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: lines");
}
BENCHMARK_CAPTURE(BM_ApplySynonyms, typical, Shape::typical)->Arg(0)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_ApplySynonyms, worst, Shape::worst)->Arg(100);

// The pipeline's way: the table indexed once, the line's length known.
void BM_ApplySynonymsIndexed(benchmark::State& state, Shape shape) {
  const auto& lines = statement_lines(shape);
  const SynonymTable& table = table_of(shape, static_cast<int32_t>(state.range(0)));
  static SynonymIndex index;
  index_synonyms(table, index);
  Line scratch;
  size_t i = 0;
  for (auto _ : state) {
    scratch = lines[i++ % lines.size()];
    benchmark::DoNotOptimize(
        apply_synonyms_or_stop(scratch, trimmed_length(scratch), table, index, 1));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: lines");
}
BENCHMARK_CAPTURE(BM_ApplySynonymsIndexed, typical, Shape::typical)->Arg(0)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_ApplySynonymsIndexed, worst, Shape::worst)->Arg(100);
BENCHMARK_CAPTURE(BM_ApplySynonymsIndexed, prefix_typical, Shape::prefix_typical)->Arg(100);
BENCHMARK_CAPTURE(BM_ApplySynonymsIndexed, prefix_worst, Shape::prefix_worst)->Arg(100);
BENCHMARK_CAPTURE(BM_ApplySynonymsIndexed, dense, Shape::dense)->Arg(100);

}  // namespace
}  // namespace kalvo::bench
