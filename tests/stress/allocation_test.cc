// No heap allocation per line: the allocation functions of the C library are replaced in
// this test binary by counting ones, and whole runs in-process over inputs of very
// different length must allocate exactly as often, once the run has started.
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

#ifdef KALVO_COUNT_ALLOCATIONS
void note_allocation() {
  if (g_counting) ++g_allocations;
}
#endif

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
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  note_allocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  note_allocation();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  note_allocation();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  note_allocation();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n) {
  note_allocation();
  *p = __libc_memalign(alignment, n);
  return *p != nullptr ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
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
  std::string input;
  for (size_t i = 0; i < lines; ++i) input += program[i % 5] + "\r\n";
  write_file(scratch.path() / "prog.kvx", input);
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
  g_allocations = 0;
  g_counting = true;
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
  g_allocations = 0;
  g_counting = true;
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
  g_allocations = 0;
  g_counting = true;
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

}  // namespace
}  // namespace kalvo::stress
