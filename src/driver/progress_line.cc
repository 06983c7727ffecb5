#include "driver/progress_line.h"

#include <cstring>

#include "io/console.h"

namespace kalvo {
namespace {

constexpr int64_t kLargestShown = 9'999'999'999;  // ten digits fill the field
constexpr size_t kFieldStart = 14;                // behind "+Reading line "
constexpr size_t kFieldWidth = 10;
constexpr size_t kLength = 27;

// The record stays laid out between reads, and the number it shows; the CR that its
// carriage control "+" becomes stands in its place, so it goes out as it is.
char g_record[kLength + 1] = "\rReading line           ...";
int64_t g_shown = -1;

// Lays out `line_number` in the field, right-aligned with blanks in front.
void lay_out(int64_t line_number) {
  char* const field = g_record + kFieldStart;
  char* digit = field + kFieldWidth;
  int64_t rest = line_number;
  do {
    *--digit = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (digit > field) *--digit = ' ';
}

// The number one higher than the one shown: the digits count up from the right, and a
// carry out of the leftmost digit takes the blank in front of it.
void count_up() {
  char* digit = g_record + kFieldStart + kFieldWidth - 1;
  while (*digit == '9') *digit-- = '0';
  *digit = *digit == ' ' ? '1' : static_cast<char>(*digit + 1);
}

}  // namespace

namespace {

// Any number but the one after the number shown; out of line, so that counting up needs
// no frame.
[[gnu::noinline]] void write_other_number(int64_t line_number) {
  if (line_number < 0 || line_number > kLargestShown) {
    write_console_formatted({lit("+Reading line "), iw(line_number, 10), lit("...")});
    g_shown = -1;
    return;
  }
  lay_out(line_number);
  g_shown = line_number;
  write_console_overprint({g_record, kLength});
}

}  // namespace

void write_progress_line(int64_t line_number) {
  // The pipeline shows every number in turn, one higher each time.
  if (line_number != g_shown + 1 || g_shown < 0 || line_number > kLargestShown) {
    write_other_number(line_number);
    return;
  }
  count_up();
  g_shown = line_number;
  write_console_overprint({g_record, kLength});
}

}  // namespace kalvo
