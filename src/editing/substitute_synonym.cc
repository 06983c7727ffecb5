#include "editing/substitute_synonym.h"

#include <cstring>
#include <string_view>

#include "driver/internal_error.h"
#include "io/console.h"

namespace kalvo {
namespace {

std::string_view columns(const Line& text, int32_t length) {
  return std::string_view(text.data(), static_cast<size_t>(length));
}

}  // namespace

int32_t substitute_synonym(Line& line, const Line& target, const Line& synonym, int32_t column) {
  // The tail moves within the line that is being rewritten, so it is taken from a copy;
  // the copy is static to keep the per-line path free of allocation.
  static Line work_copy;
  work_copy = line;

  const int32_t length = trimmed_length(line);
  const int32_t target_length = trimmed_length(target);
  const int32_t synonym_length = trimmed_length(synonym);

  const int32_t new_length = length - target_length + synonym_length;
  if (new_length > kLineWidth) return -1;

  // A column from the search always leaves the whole occurrence inside the line's text;
  // anything else means the search and this routine disagree about the line. A column in
  // front of column 1 is just as impossible and would write outside the line.
  if (column < 1 || column > length - target_length + 1) {
    write_console_list({"Debugging information:"});
    write_console_list({"Current column:", column});
    write_console_list({"Length:", length, " line:", columns(work_copy, length)});
    write_console_list({"Length:", target_length, " pattern:", columns(target, target_length)});
    write_console_list(
        {"Length:", synonym_length, " substitution:", columns(synonym, synonym_length)});
    internal_error();
  }

  const int32_t tail_start = column + target_length;  // first column behind the occurrence
  const int32_t tail_length = length - (tail_start - 1);
  char* const insert = line.data() + (column - 1);
  std::memcpy(insert, synonym.data(), static_cast<size_t>(synonym_length));
  std::memcpy(insert + synonym_length, work_copy.data() + (tail_start - 1),
              static_cast<size_t>(tail_length));
  // A shorter synonym leaves the end of the old text behind the new one.
  if (target_length > synonym_length) {
    std::memset(line.data() + new_length, ' ', static_cast<size_t>(length - new_length));
  }

  // Nothing follows a synonym that replaced the end of the line, so the search for this
  // entry is over; at column 1 the caller is sent behind the synonym all the same.
  if (tail_length == 0 && column > 1) return 0;
  return column + synonym_length;
}

}  // namespace kalvo
