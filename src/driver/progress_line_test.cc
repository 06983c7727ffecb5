#include "driver/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "io/console.h"
#include "io/console_capture.h"

namespace kalvo {
namespace {

std::string progress_bytes(int64_t line_number, bool line_open) {
  ConsoleCapture capture(line_open);
  write_progress_line(line_number);
  return capture.bytes();
}

std::string formatted_bytes(int64_t line_number, bool line_open) {
  ConsoleCapture capture(line_open);
  write_console_formatted({lit("+Reading line "), iw(line_number, 10), lit("...")});
  return capture.bytes();
}

TEST(ProgressLine, WritesTheBytesOfItsFormattedRecord) {
  EXPECT_EQ(progress_bytes(1, true), "\rReading line          1...");
  // Numbers of every width, the field's limit, and the reads that come after a wider one.
  const int64_t numbers[] = {
      1,         9,          10,         99,          100,          12345, 999999, 1000000,
      999999999, 1000000000, 9999999999, 10000000000, 123456789012, 0,     -1,     -999999999,
      7,         3,          1000000001, 42};
  for (const bool line_open : {true, false}) {
    for (const int64_t n : numbers) {
      SCOPED_TRACE(n);
      EXPECT_EQ(progress_bytes(n, line_open), formatted_bytes(n, line_open));
    }
  }
}

// The pipeline shows the numbers one by one: every carry, up to the widest the field
// holds, and the number that no longer fits it.
TEST(ProgressLine, CountsUpLikeItsFormattedRecord) {
  auto run = [](int64_t from, int64_t to, bool fast) {
    ConsoleCapture capture(true);
    for (int64_t n = from; n <= to; ++n) {
      if (fast) {
        write_progress_line(n);
      } else {
        write_console_formatted({lit("+Reading line "), iw(n, 10), lit("...")});
      }
    }
    return capture.bytes();
  };
  for (const auto& [from, to] :
       {std::pair<int64_t, int64_t>{1, 12000}, {99990, 100010}, {9999999990, 10000000002}}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(run(from, to, true), run(from, to, false));
  }
}

TEST(ProgressLine, OpensTheConsoleLine) {
  ConsoleCapture capture(false);
  write_progress_line(5);
  EXPECT_TRUE(console_state().line_open);
}

}  // namespace
}  // namespace kalvo
