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
  bool help = false;
  bool version = false;
};

// The options, or the message that tells what is wrong with them (then `error` is set).
struct ParsedOptions {
  CheckOptions options;
  std::string error;
};

ParsedOptions parse_check_options(const std::vector<std::string_view>& arguments);

}  // namespace kalvo
