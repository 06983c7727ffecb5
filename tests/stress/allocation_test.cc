// No heap allocation per line: the allocation functions of the C library are replaced in
// this test binary by counting ones, and whole runs in-process over inputs of very
// different length must allocate exactly as often, once the run has started. They also
// keep the most heap memory a run held at once; a run with a million findings must hold
// no more than one with a few.
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/run_check.h"
#include "child_run.h"
#include "driver/program_run.h"
#include "io/command_line.h"
#include "io/console.h"
#include "io/stop.h"

// Under AddressSanitizer the sanitizer owns the allocation functions; the test is
// skipped there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define KALVO_COUNT_ALLOCATIONS 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define KALVO_COUNT_ALLOCATIONS 1
#endif
#endif

namespace {

bool g_counting = false;
int64_t g_allocations = 0;
// Heap bytes held, and the most held since the count began.
int64_t g_held = 0;
int64_t g_most_held = 0;
int64_t g_held_at_start = 0;

#ifdef KALVO_COUNT_ALLOCATIONS
void note_allocation() {
  if (g_counting) ++g_allocations;
}
void note_held(void* p, int64_t sign) {
  if (p == nullptr) return;
  g_held += sign * static_cast<int64_t>(malloc_usable_size(p));
  if (g_held > g_most_held) g_most_held = g_held;
}
#endif

void start_counting() {
  g_allocations = 0;
  g_held_at_start = g_held;
  g_most_held = g_held;
  g_counting = true;
}

}  // namespace

#ifdef KALVO_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  note_allocation();
  void* p = __libc_malloc(n);
  note_held(p, 1);
  return p;
}
void* calloc(size_t n, size_t size) {
  note_allocation();
  void* p = __libc_calloc(n, size);
  note_held(p, 1);
  return p;
}
void* realloc(void* p, size_t n) {
  note_allocation();
  const int64_t before = p != nullptr ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, n);
  if (q != nullptr || n == 0) {
    g_held -= before;
    note_held(q, 1);
  }
  return q;
}
void* memalign(size_t alignment, size_t n) {
  note_allocation();
  void* p = __libc_memalign(alignment, n);
  note_held(p, 1);
  return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
  note_allocation();
  void* p = __libc_memalign(alignment, n);
  note_held(p, 1);
  return p;
}
int posix_memalign(void** p, size_t alignment, size_t n) {
  note_allocation();
  *p = __libc_memalign(alignment, n);
  note_held(*p, 1);
  return *p != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
  note_held(p, -1);
  __libc_free(p);
}
}
#endif

namespace kalvo::stress {
namespace {

struct Counted {
  int status = -1;
  int64_t allocations = 0;
  std::string output;
};

// Writes `lines` lines of a small program (its fifth line `fifth`) and its kalvo.syn into
// the scratch folder and makes it the current folder; `previous` receives the one before.
bool enter_program(const Scratch& scratch, size_t lines, const std::string& fifth,
                   char (&previous)[4096]) {
  const std::string program[] = {
      "*: a line for the preprocessor alone",
      "C     a comment with ALPHA; left alone",
      "      X = ALPHA + BETA; Y = ALPHA%      CALL F(X, Y)",
      "      " + std::string(200, 'B'),
      fifth,
  };
  // Written in blocks: a test that forks kalvo-check must not hold the whole input itself,
  // the child's peak memory counts the parent's as it was at the fork.
  std::string block;
  for (size_t i = 0; i < 5000; ++i) block += program[i % 5] + "\r\n";
  std::FILE* file = std::fopen((scratch.path() / "prog.kvx").c_str(), "wb");
  bool written = file != nullptr;
  for (size_t done = 0; written && done + 5000 <= lines; done += 5000) {
    written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
  }
  std::string rest;
  for (size_t i = lines - lines % 5000; i < lines; ++i) rest += program[i % 5] + "\r\n";
  written = written && std::fwrite(rest.data(), 1, rest.size(), file) == rest.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    ADD_FAILURE() << "cannot write " << scratch.path() / "prog.kvx";
    return false;
  }
  write_file(scratch.path() / "kalvo.syn", "/ALPHA/GAMMA(1)/\n/BETA/B/\n*\n/GAMMA/G/\n");
  if (getcwd(previous, sizeof previous) == nullptr || chdir(scratch.path().c_str()) != 0) {
    ADD_FAILURE() << "cannot enter " << scratch.path();
    return false;
  }
  return true;
}

// One run in-process on `lines` copies of a small program; counts the allocations from
// the start of the run to its stop.
Counted run_counted(size_t lines) {
  Scratch scratch("allocations-" + std::to_string(lines));
  char previous[4096];
  if (!enter_program(scratch, lines, "", previous)) return {};
  static const char* const argv[] = {"kalvo", "prog"};
  set_arguments(2, argv);
  std::FILE* console = std::tmpfile();
  console_state() = {fileno(console), false};

  Counted counted;
  start_counting();
  try {
    run_program();
  } catch (const Stop& stop) {
    counted.status = stop.exit_status;
  }
  g_counting = false;
  counted.allocations = g_allocations;

  console_state() = {1, false};
  std::fclose(console);
  counted.output = read_file("prog.for");
  if (chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
  return counted;
}

TEST(Allocation, NoneHappensPerLine) {
#ifndef KALVO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
  // The counting itself must see what operator new and the C library allocate.
  start_counting();
  int* volatile object = new int(1);  // volatile: the pair may not be optimised away
  delete object;
  void* volatile bytes = std::malloc(16);
  std::free(bytes);
  g_counting = false;
  ASSERT_EQ(g_allocations, 2) << "the allocation functions are not replaced";

  const Counted few = run_counted(10);
  const Counted many = run_counted(100000);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  ASSERT_GT(many.output.size(), 100 * few.output.size()) << "the long run did not do its work";
  EXPECT_EQ(many.allocations, few.allocations);
  // What the run allocates at all: the thrown stop, no more.
  EXPECT_LE(few.allocations, 1) << few.allocations << " allocations in a run";
  std::printf("%lld allocations in a run of 10 lines, %lld in one of 100000\n",
              static_cast<long long>(few.allocations), static_cast<long long>(many.allocations));
}

// kalvo-check in-process on `lines` lines of the same kind, with `finding` among them
// every fifth line when it is not empty; counts the allocations of the whole run.
Counted check_counted(size_t lines, const std::string& finding) {
  Scratch scratch("check-allocations-" + std::to_string(lines));
  char previous[4096];
  if (!enter_program(scratch, lines, finding, previous)) return {};
  std::FILE* out = std::tmpfile();
  const std::vector<std::string_view> arguments{"-Wall", "-Wno-chained-synonym", "prog"};
  Counted counted;
  start_counting();
  counted.status = run_check(arguments, false, stdin, out, stderr);
  g_counting = false;
  counted.allocations = g_allocations;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) counted.output += static_cast<char>(c);
  std::fclose(out);
  if (chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
  return counted;
}

TEST(Allocation, NoneHappensPerLineInTheChecker) {
#ifndef KALVO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
  const Counted few = check_counted(10, "");
  const Counted many = check_counted(100000, "");
  ASSERT_EQ(few.status, 0) << few.output;
  ASSERT_EQ(many.status, 0) << many.output.substr(0, 1000);
  EXPECT_EQ(many.allocations, few.allocations);

  // Findings are kept to the end of the run, in one list and one text that grow by
  // doubling: a handful of allocations more for 20000 findings, not one each.
  const std::string in_string = "      PRINT *, 'A;B'";
  const Counted one = check_counted(10, in_string);
  const Counted all = check_counted(100000, in_string);
  ASSERT_EQ(one.status, 1);
  ASSERT_EQ(all.status, 1);
  ASSERT_EQ(std::count(all.output.begin(), all.output.end(), '\n'), 20000);
  EXPECT_LE(all.allocations - one.allocations, 64)
      << one.allocations << " allocations with 2 findings, " << all.allocations << " with 20000";
}

// A dense worst case: five findings on every line, a ';' inside a character constant each.
constexpr std::string_view kFiveFindings = "      PRINT *, 'A;B;C;D;E;F'\n";

// `lines` lines of five findings each as prog.kvx, written in blocks: a test that forks
// the checker must not hold the whole input itself, the child's peak memory counts the
// parent's as it was at the fork.
void write_five_findings(const Scratch& scratch, size_t lines) {
  std::string block;
  for (size_t k = 0; k < 1000; ++k) block += kFiveFindings;
  std::FILE* file = std::fopen((scratch.path() / "prog.kvx").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (size_t k = 0; k < lines; k += 1000) {
    const size_t n = std::min<size_t>(1000, lines - k) * kFiveFindings.size();
    ASSERT_EQ(std::fwrite(block.data(), 1, n, file), n);
  }
  ASSERT_EQ(std::fclose(file), 0);
}

struct Streamed {
  int status = -1;
  int64_t allocations = 0;
  int64_t most_held = 0;
  int64_t lines = 0;  // of what it wrote
};

// kalvo-check in-process with `arguments` in the current folder, what it writes counted
// line by line on its way out, never kept.
Streamed run_streamed(const std::vector<std::string_view>& arguments) {
  static int64_t written_lines = 0;
  written_lines = 0;
  cookie_io_functions_t count_lines{};
  count_lines.write = [](void*, const char* data, size_t size) -> ssize_t {
    written_lines += std::count(data, data + size, '\n');
    return static_cast<ssize_t>(size);
  };
  std::FILE* out = fopencookie(nullptr, "w", count_lines);
  Streamed streamed;
  start_counting();
  streamed.status = run_check(arguments, false, stdin, out, stderr);
  g_counting = false;
  streamed.allocations = g_allocations;
  streamed.most_held = g_most_held - g_held_at_start;
  std::fclose(out);
  streamed.lines = written_lines;
  return streamed;
}

// kalvo-check in-process on `lines` lines of five findings each, its report in `format`
// counted line by line on its way out, never kept.
Streamed check_streamed(size_t lines, std::string_view format) {
  Scratch scratch("check-findings-" + std::to_string(lines));
  write_five_findings(scratch, lines);
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr || chdir(scratch.path().c_str()) != 0) {
    ADD_FAILURE() << "cannot enter " << scratch.path();
    return {};
  }
  const std::string format_option = "--format=" + std::string(format);
  const Streamed streamed = run_streamed({"-Wall", format_option, "prog"});
  if (chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
  return streamed;
}

TEST(Allocation, AMillionFindingsStreamInTheMemoryOfAFew) {
#ifndef KALVO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
  for (const std::string_view format : {"gcc", "sarif"}) {
    const Streamed few = check_streamed(2, format);
    const Streamed many = check_streamed(200000, format);
    ASSERT_EQ(few.status, 1) << format;
    ASSERT_EQ(many.status, 1) << format;
    // One line a finding in both formats.
    ASSERT_EQ(many.lines - few.lines, 1000000 - 10) << format;
    EXPECT_EQ(many.allocations, few.allocations) << format;
    EXPECT_LE(many.most_held, few.most_held + 4096) << format;
    EXPECT_LE(many.most_held, int64_t{2} << 20) << format;
    std::printf(
        "--format=%s: %lld findings with %lld allocations and at most %lld KiB of heap "
        "held; 10 findings with %lld and %lld KiB\n",
        std::string(format).c_str(), static_cast<long long>(many.lines - few.lines + 10),
        static_cast<long long>(many.allocations), static_cast<long long>(many.most_held / 1024),
        static_cast<long long>(few.allocations), static_cast<long long>(few.most_held / 1024));
  }
}

// The same in a process of its own: its peak resident memory, what a user sees, no higher
// with a million findings than with ten (the child's figure also counts what the test
// process held when it forked).
TEST(Allocation, AMillionFindingsKeepTheCheckersResidentMemorySmall) {
  auto run = [](size_t lines, std::string_view format) {
    Scratch scratch("check-findings-child-" + std::to_string(lines));
    write_five_findings(scratch, lines);
    return run_child(setup_in(scratch.path(), [&](ChildSetup& s) {
      s.program = check_binary_under_test();
      s.args = {"-Wall", "--format=" + std::string(format), "prog"};
      s.console_tail = 4096;
    }));
  };
  for (const std::string_view format : {"gcc", "sarif"}) {
    const ChildResult few = run(2, format);
    const ChildResult many = run(200000, format);
    ASSERT_EQ(few.status, 1) << format << ": " << few.error;
    ASSERT_EQ(many.status, 1) << format << ": " << many.error;
    EXPECT_GT(many.console_bytes, uint64_t{100} << 20) << format;
    EXPECT_NE(many.console.find(format == "gcc" ? "prog.kvx:200000:26: warning:"
                                                : "\"startLine\": 200000, \"startColumn\": 26"),
              std::string::npos)
        << format << ": " << many.console;
    EXPECT_LE(many.peak_rss_kib, few.peak_rss_kib + 1024) << format;
#ifdef KALVO_COUNT_ALLOCATIONS
    // Without the sanitizer's shadow memory: the binary, its static areas, one block of
    // the report.
    EXPECT_LE(many.peak_rss_kib, 12 * 1024) << format;
#endif
    std::printf(
        "--format=%s: 1000000 findings, %llu MiB of report, peak resident memory %lld "
        "KiB; 10 findings: %lld KiB\n",
        std::string(format).c_str(), static_cast<unsigned long long>(many.console_bytes >> 20),
        static_cast<long long>(many.peak_rss_kib), static_cast<long long>(few.peak_rss_kib));
  }
}

// kalvo-check --line-markers in-process on `lines` lines of the small program (drops, ';'
// and '%' splits: a marker on most lines), its marked text counted on its way out.
Streamed markers_streamed(size_t lines) {
  Scratch scratch("line-markers-" + std::to_string(lines));
  char previous[4096];
  if (!enter_program(scratch, lines, "      END", previous)) return {};
  const Streamed streamed = run_streamed({"--line-markers", "prog"});
  if (chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
  return streamed;
}

TEST(Allocation, LineMarkersStreamInTheMemoryOfAFewLines) {
#ifndef KALVO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
  // Enough lines for several blocks of output, so that every buffer on the way out is
  // taken in both runs.
  const Streamed few = markers_streamed(20000);
  const Streamed many = markers_streamed(500000);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  // Every 5 records: one dropped, one split at ';' and '%' into 3 lines with 2 markers,
  // and the marker behind the drop.
  ASSERT_EQ(few.lines, 20000 / 5 * 9);
  ASSERT_EQ(many.lines, 500000 / 5 * 9);
  EXPECT_EQ(many.allocations, few.allocations);
  EXPECT_LE(many.most_held, few.most_held + 4096);
  EXPECT_LE(many.most_held, int64_t{1} << 20);
  std::printf(
      "--line-markers: %lld lines written with %lld allocations and at most %lld KiB of heap "
      "held; 20000 input lines: %lld and %lld KiB\n",
      static_cast<long long>(many.lines), static_cast<long long>(many.allocations),
      static_cast<long long>(many.most_held / 1024), static_cast<long long>(few.allocations),
      static_cast<long long>(few.most_held / 1024));
}

// The same in a process of its own over a million lines: its peak resident memory, what
// a build sees, no higher than over ten.
TEST(Allocation, LineMarkersKeepTheCheckersResidentMemorySmall) {
  auto run = [](size_t lines) {
    Scratch scratch("line-markers-child-" + std::to_string(lines));
    char previous[4096];
    if (!enter_program(scratch, lines, "      END", previous)) return ChildResult{};
    if (chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
    return run_child(setup_in(scratch.path(), [&](ChildSetup& s) {
      s.program = check_binary_under_test();
      s.args = {"--line-markers", "prog"};
      s.console_tail = 4096;
    }));
  };
  const ChildResult few = run(10);
  const ChildResult many = run(1000000);
  ASSERT_EQ(few.status, 0) << few.error;
  ASSERT_EQ(many.status, 0) << many.error;
  EXPECT_GT(many.console_bytes, uint64_t{60} << 20);
  EXPECT_TRUE(many.console.ends_with("\r\n# 999998 \"prog.kvx\"\r\n      CALL F(X, Y)\r\n      " +
                                     std::string(200, 'B') + "\r\n      END\r\n"))
      << many.console;
#ifdef KALVO_COUNT_ALLOCATIONS
  EXPECT_LE(many.peak_rss_kib, few.peak_rss_kib + 1024);
  EXPECT_LE(many.peak_rss_kib, 12 * 1024);
#else
  // The sanitizer's shadow memory and quarantine take a little more in a long run (1.6 MiB
  // here); the whole text in memory took 400 MiB.
  EXPECT_LE(many.peak_rss_kib, few.peak_rss_kib + 8 * 1024);
#endif
  std::printf(
      "--line-markers: 1000000 input lines, %llu MiB written, peak resident memory %lld KiB; "
      "10 lines: %lld KiB\n",
      static_cast<unsigned long long>(many.console_bytes >> 20),
      static_cast<long long>(many.peak_rss_kib), static_cast<long long>(few.peak_rss_kib));
}

}  // namespace
}  // namespace kalvo::stress
