#include "driver/program_run.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "driver/process_lines.h"
#include "io/command_line.h"
#include "io/console.h"
#include "io/derive_base_name.h"
#include "io/record_file.h"
#include "io/same_file.h"
#include "io/stop.h"
#include "synonyms/load_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo {
namespace {

constexpr std::string_view kInputExtension = ".kvx";
constexpr std::string_view kOutputExtension = ".for";

// The base name followed by an extension, as one file name.
class FileName {
 public:
  FileName(std::string_view base, std::string_view extension) {
    std::copy(base.begin(), base.end(), text_.begin());
    std::copy(extension.begin(), extension.end(), text_.begin() + base.size());
    size_ = base.size() + extension.size();
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, kLineWidth + 8> text_;
  size_t size_;
};

[[noreturn]] void stop_opening(std::string_view base, std::string_view extension, int32_t code,
                               std::string_view digits) {
  write_console_list({"Error opening ", base, extension});
  stop_with_code(code, digits);
}

RecordFile g_input;
RecordFile g_output;
Line g_argument;

}  // namespace

void run_program() {
  write_console_formatted({lit("0Kalvo V"), fwd(1.23, 4, 2), lit(" F-77 prepocessor.")});

  if (argument_count() < 1) {
    write_console_list({"No file name specified."});
    stop_with_code(2001, "2001");
  }
  const int32_t argument_length = get_argument(1, g_argument);
  if (std::all_of(g_argument.begin(), g_argument.end(), [](char c) { return c == ' '; })) {
    write_console_list({"Blank name specified."});
    stop_with_code(2002, "2002");
  }

  SynonymTable& table = synonym_table();
  load_synonyms(table);

  const int32_t n = derive_base_name(g_argument);
  const std::string_view base(g_argument.data(), static_cast<size_t>(n));

  // A name longer than the argument text holds is never opened under its cut form.
  if (argument_length > kLineWidth ||
      open_existing(g_input, FileName(base, kInputExtension).view()) != 0) {
    stop_opening(base, kInputExtension, 1004, "1004");
  }
  // An output that is the input under another name (a link) would be cut under the
  // reader at the first record: that output cannot be opened. Nothing has been written to
  // either yet, and the stop only closes them.
  if (open_or_create(g_output, FileName(base, kOutputExtension).view()) != 0 ||
      same_file(g_input, g_output)) {
    stop_opening(base, kOutputExtension, 1002, "1002");
  }

  // Ends the line of the synonym summary, so that the progress line starts below it.
  write_console_list({});
  process_lines(g_input, g_output, base, table);
}

}  // namespace kalvo
