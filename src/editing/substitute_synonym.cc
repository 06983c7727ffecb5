/*
 * Measures the three texts for callers without known lengths and passes them to the inline
 * overload, which comes back here for the dump when the column contradicts the line.
 */
#include "editing/substitute_synonym.h"

#include <string_view>

#include "io/console.h"
#include "io/internal_error.h"

namespace kalvo {
namespace {

// A view into `text`, not a copy: it must not outlive the line.
std::string_view columns(const Line& text, int32_t length) {
  return std::string_view(text.data(), static_cast<size_t>(length));
}

}  // namespace

namespace detail {

void substitution_outside_the_text(const Line& line, int32_t length, const Line& target,
                                   int32_t target_length, const Line& synonym,
                                   int32_t synonym_length, int32_t column) {
  write_console_list({"Debugging information:"});
  write_console_list({"Current column:", column});
  // The check precedes every write, so this shows the line still unchanged.
  write_console_list({"Length:", length, " line:", columns(line, length)});
  write_console_list({"Length:", target_length, " pattern:", columns(target, target_length)});
  write_console_list(
      {"Length:", synonym_length, " substitution:", columns(synonym, synonym_length)});
  // Must not return, since the function is declared [[noreturn]].
  internal_error();
}

}  // namespace detail

int32_t substitute_synonym(Line& line, const Line& target, const Line& synonym, int32_t column) {
  // Trailing blanks drop out here: synonym "Y   " counts as length 1.
  return substitute_synonym(line, trimmed_length(line), target, trimmed_length(target), synonym,
                            trimmed_length(synonym), column);
}

}  // namespace kalvo
