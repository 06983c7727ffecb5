// The command line of kalvo-check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"

namespace kalvo {

enum class ReportFormat : uint8_t { gcc, sarif };

struct CheckOptions {
  CheckSettings settings;
  ReportFormat format = ReportFormat::gcc;
  // --sarif-base=DIR: the folder that a SARIF log's file locations are relative to; empty
  // for the current folder.
  std::string sarif_base;
  // Empty: kalvo.syn in the current folder, where a missing file is an empty table.
  std::string synonyms;
  std::vector<std::string> names;
  // --translate NAME
  std::optional<std::string> translate;
  // --line-markers NAME, and --marker-path PATH: the path the markers name instead of
  // NAME's input file.
  std::optional<std::string> line_markers;
  std::optional<std::string> marker_path;
  // --baseline FILE: findings recorded there are left out; --write-baseline FILE: the
  // findings are recorded there instead of reported (and --baseline is not read).
  std::string baseline;
  std::string write_baseline;
  // --no-rc: no .kalvo-checkrc is read.
  bool no_rc = false;
  // --names-are-files: each name is the file to check as it is named (prog.f77), not a
  // name from which kalvo would make the input's (prog.f77.kvx).
  bool names_are_files = false;
  bool help = false;
  bool version = false;
};

// The options, or the message that tells what is wrong with them (then `error` is set).
struct ParsedOptions {
  CheckOptions options;
  std::string error;
};

// The options of `arguments`, laid over `start` (the options of a .kalvo-checkrc): a later
// option overrides an earlier one.
ParsedOptions parse_check_options(const std::vector<std::string_view>& arguments,
                                  const CheckOptions& start = {});

// One line of a .kalvo-checkrc, an option as it is written on the command line
// ("-Wall", "--line-length=80", "--synonyms my.syn"), applied to `options`. Returns what
// is wrong with it, or nothing. Only options that tell how to check belong there: the
// checks, --line-length, --synonyms, --baseline and --sarif-base.
std::string parse_rc_line(std::string_view line, CheckOptions& options);

}  // namespace kalvo
