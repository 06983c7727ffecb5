// read_record and write_record over a large file: 256 thousand lines of the typical
// workload (about 16 MB), read or written whole in each iteration.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "io/record_file.h"

namespace kalvo::bench {
namespace {

// 262,144 lines, so the 4,096 lines of the workload are written 64 times over.
constexpr int32_t kFileLines = 256 * 1024;

// Shared by both benchmarks, so each pass has to close it before the next open.
RecordFile g_file;

// The process id keeps parallel runs apart, while the same name gives the same path throughout one
// run.
std::string temporary_path(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/kalvo-bench-" +
         std::to_string(::getpid()) + "-" + name;
}

const std::string& source_file() {
  // The initialiser of the static runs once, so the file is written on the first call and reused
  // when the benchmark function is entered again.
  static const std::string path = [] {
    const std::string p = temporary_path("read.kvx");
    const Workload& workload = workload_of(Shape::typical);
    std::FILE* file = std::fopen(p.c_str(), "wb");
    for (int32_t i = 0; i < kFileLines; ++i) {
      const std::string& line = workload.lines[static_cast<size_t>(i) % workload.lines.size()];
      std::fwrite(line.data(), 1, line.size(), file);
      std::fwrite("\r\n", 1, 2, file);
    }
    std::fclose(file);
    // atexit takes a plain function, so the lambda can't capture `p` and works the path out again.
    std::atexit([] { std::remove(temporary_path("read.kvx").c_str()); });
    return p;
  }();
  return path;
}

void BM_ReadRecord(benchmark::State& state) {
  const std::string& path = source_file();
  Line line;
  int64_t records = 0;
  for (auto _ : state) {
    if (open_existing(g_file, path) != 0) {
      state.SkipWithError("cannot open the file");
      break;
    }
    while (read_record(g_file, line) == 0) ++records;
    // The next iteration opens the file anew and so reads from the first record again.
    close_file(g_file);
  }
  state.SetItemsProcessed(records);
  state.SetLabel("items: records");
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);

void BM_WriteRecord(benchmark::State& state) {
  const auto& lines = statement_lines(Shape::typical);
  const std::string path = temporary_path("write.for");
  int64_t records = 0;
  for (auto _ : state) {
    if (open_or_create(g_file, path) != 0) {
      state.SkipWithError("cannot create the file");
      break;
    }
    for (int32_t i = 0; i < kFileLines; ++i) {
      const Line& line = lines[static_cast<size_t>(i) % lines.size()];
      // The trimmed length is worked out inside the timed loop and is part of the measured cost.
      write_record(g_file, line, trimmed_length(line));
    }
    close_file(g_file);
    records += kFileLines;
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(records);
  state.SetLabel("items: records");
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvo::bench
