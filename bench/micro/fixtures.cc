/*
 * Builds the benchmark inputs on first request and keeps them in function-local maps until the
 * program ends. Lines and tables both derive from the same cached workload of a shape. Map nodes
 * don't move, so returned references outlive later requests.
 */
#include "fixtures.h"

#include <map>
#include <memory>

namespace kalvo::bench {
namespace {

constexpr int32_t kLines = 4096;

bool is_statement(const std::string& line) {
  if (line.size() >= 2 && line[0] == '*' && line[1] == ':') return false;
  return line.empty() || (line[0] != '*' && line[0] != 'C' && line[0] != 'c');
}

}  // namespace

const Workload& workload_of(Shape shape) {
  static std::map<Shape, Workload> cache;
  // A separate find keeps make_workload from running when the shape is cached; the arguments of
  // emplace are evaluated either way.
  auto found = cache.find(shape);
  if (found == cache.end())
    found = cache.emplace(shape, make_workload(shape, kLines, kMicroSeed)).first;
  return found->second;
}

const std::vector<Line>& statement_lines(Shape shape) {
  static std::map<Shape, std::vector<Line>> cache;
  std::vector<Line>& lines = cache[shape];
  // An empty vector marks a shape not yet filled.
  if (lines.empty()) {
    const Workload& workload = workload_of(shape);
    for (const std::string& text : workload.lines) {
      if (is_statement(text)) lines.push_back(make_line(text));
    }
  }
  return lines;
}

const SynonymTable& table_of(Shape shape, int32_t count) {
  static std::map<std::pair<Shape, int32_t>, std::unique_ptr<SynonymTable>> cache;
  std::unique_ptr<SynonymTable>& table = cache[{shape, count}];
  if (!table) {
    const Workload& workload = workload_of(shape);
    table = std::make_unique<SynonymTable>();
    table->count = count;
    // `count` must not exceed the definitions in the workload.
    for (int32_t i = 0; i < count; ++i) {
      const Definition& d = workload.synonyms[static_cast<size_t>(i)];
      table->entries[static_cast<size_t>(i)] = {make_line(d.target), make_line(d.synonym)};
    }
  }
  return *table;
}

}  // namespace kalvo::bench
