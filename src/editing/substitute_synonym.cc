#include "editing/substitute_synonym.h"

#include <cstring>
#include <string_view>

#include "io/console.h"
#include "io/internal_error.h"

namespace kalvo {
namespace {

std::string_view columns(const Line& text, int32_t length) {
  return std::string_view(text.data(), static_cast<size_t>(length));
}

}  // namespace

int32_t substitute_synonym(Line& line, int32_t length, const Line& target, int32_t target_length,
                           const Line& synonym, int32_t synonym_length, int32_t column) {
  const int32_t new_length = length - target_length + synonym_length;
  if (new_length > kLineWidth) return -1;

  // A column from the search always leaves the whole occurrence inside the line's text;
  // anything else means the search and this routine disagree about the line. A column in
  // front of column 1 is just as impossible and would write outside the line.
  if (column < 1 || column > length - target_length + 1) {
    write_console_list({"Debugging information:"});
    write_console_list({"Current column:", column});
    write_console_list({"Length:", length, " line:", columns(line, length)});
    write_console_list({"Length:", target_length, " pattern:", columns(target, target_length)});
    write_console_list(
        {"Length:", synonym_length, " substitution:", columns(synonym, synonym_length)});
    internal_error();
  }

  const int32_t tail_start = column + target_length;  // first column behind the occurrence
  const int32_t tail_length = length - (tail_start - 1);
  char* const insert = line.data() + (column - 1);
  // The tail moves within the line, right or left by the difference of the two lengths;
  // memmove takes care of the overlap, so no copy of the line is needed.
  if (synonym_length != target_length) {
    std::memmove(insert + synonym_length, insert + target_length, static_cast<size_t>(tail_length));
  }
  std::memcpy(insert, synonym.data(), static_cast<size_t>(synonym_length));
  // A shorter synonym leaves the end of the old text behind the new one.
  if (target_length > synonym_length) {
    std::memset(line.data() + new_length, ' ', static_cast<size_t>(length - new_length));
  }

  // Nothing follows a synonym that replaced the end of the line, so the search for this
  // entry is over; at column 1 the caller is sent behind the synonym all the same.
  if (tail_length == 0 && column > 1) return 0;
  return column + synonym_length;
}

int32_t substitute_synonym(Line& line, const Line& target, const Line& synonym, int32_t column) {
  return substitute_synonym(line, trimmed_length(line), target, trimmed_length(target), synonym,
                            trimmed_length(synonym), column);
}

}  // namespace kalvo
