#include "driver/progress_line.h"

#include <cstring>

#include "io/console.h"

namespace kalvo {
namespace {

constexpr int64_t kLargestShown = 9'999'999'999;  // ten digits fill the field
constexpr size_t kFieldStart = 14;                // behind "+Reading line "
constexpr size_t kFieldWidth = 10;
constexpr size_t kLength = 27;

// The record stays laid out between reads; only the number in it changes.
char g_record[kLength + 1] = "+Reading line           ...";

}  // namespace

void write_progress_line(int64_t line_number) {
  if (line_number < 0 || line_number > kLargestShown) {
    write_console_formatted({lit("+Reading line "), iw(line_number, 10), lit("...")});
    return;
  }
  char* const field = g_record + kFieldStart;
  char* digit = field + kFieldWidth;
  int64_t rest = line_number;
  do {
    *--digit = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  std::memset(field, ' ', static_cast<size_t>(digit - field));
  write_console_record({g_record, kLength});
}

}  // namespace kalvo
