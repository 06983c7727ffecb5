// Seeded workloads for the benchmarks: fixed-form FORTRAN 77-like source lines and the
// synonym definitions whose targets occur in them. The generator is its own (a 64-bit
// mixing generator and plain integer arithmetic), so a seed gives the same bytes on every
// machine and with every standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::bench {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // 0 to n - 1, n > 0.
  int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }
  // lo to hi, both included.
  int32_t between(int32_t lo, int32_t hi) { return lo + below(hi - lo + 1); }
  // True in `per_mille` of 1000 calls.
  bool chance(int32_t per_mille) { return below(1000) < per_mille; }

 private:
  uint64_t state_;
};

struct Definition {
  std::string target;
  std::string synonym;
};

enum class Shape {
  // Statements, comments, "*:" lines and ";"/"%" joins of 20 to 120 columns.
  typical,
  // Statements of 190 to 210 columns made mostly of targets: many occurrences per line.
  worst,
  // The same two, with targets that share their first characters, as generated names and
  // placeholders do: XSTP01 to XSTP50 and @T1@ to @T50@.
  prefix_typical,
  prefix_worst,
  // Statements of about 200 columns holding some 35 occurrences of about 30 different
  // targets; all 100 targets have four characters and share their first two (ZYA0 to ZYJ9).
  dense,
};

// The shape's name on the command line of make_workload and in bench/compare.
const char* shape_name(Shape shape);

struct Workload {
  std::vector<std::string> lines;
  // The 100 definitions; a table of k synonyms is the first k of them.
  std::vector<Definition> synonyms;
};

Workload make_workload(Shape shape, int32_t line_count, uint64_t seed);

// kalvo.syn for the first `count` definitions, one "/target/synonym/" a line.
std::string synonym_file(const std::vector<Definition>& synonyms, int32_t count);

}  // namespace kalvo::bench
