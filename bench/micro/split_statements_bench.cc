// split_statements over realistic edited lines: all of them, and those that hold ";" or
// "%". Each iteration copies the line first, since the split rewrites it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "editing/split_statements.h"
#include "fixtures.h"

namespace kalvo::bench {
namespace {

constexpr std::array<char, 3> kSeparatorText = {'\r', '\n', '\t'};
constexpr std::array<char, 2> kBreakText = {'\r', '\n'};

void BM_SplitStatements(benchmark::State& state, bool only_with_marks) {
  std::vector<Line> lines;
  for (const Line& line : statement_lines(Shape::typical)) {
    const bool marks = std::find(line.begin(), line.end(), ';') != line.end() ||
                       std::find(line.begin(), line.end(), '%') != line.end();
    if (marks || !only_with_marks) lines.push_back(line);
  }
  Line scratch;
  size_t i = 0;
  for (auto _ : state) {
    scratch = lines[i++ % lines.size()];
    benchmark::DoNotOptimize(split_statements(scratch, ';', '%', kSeparatorText, kBreakText));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: lines");
}
BENCHMARK_CAPTURE(BM_SplitStatements, all_lines, false);
BENCHMARK_CAPTURE(BM_SplitStatements, lines_with_marks, true);

}  // namespace
}  // namespace kalvo::bench
