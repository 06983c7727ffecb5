// .kalvo-checkrc: a project's kalvo-check options, one a line as they are written on the
// command line, so that every way of running the checker (the command line, the build,
// the language server, a commit hook) checks alike. It is looked for in the checked
// file's folder and then in each folder above it, up to the root of the repository (the
// folder that holds .git) or of the file system; the first one found holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/check_options.h"

namespace kalvo {

inline constexpr std::string_view kRcName = ".kalvo-checkrc";

// The .kalvo-checkrc that holds for the file `name` (absolute, or relative to `cwd`),
// named relative to `cwd` where it lies inside it; empty when there is none. Reads the
// file system.
std::string find_rc_file(std::string_view name, std::string_view cwd);

// The options of the text of the .kalvo-checkrc `path` applied to `options`: blank lines
// and lines that begin with '#' aside, each line one option (see parse_rc_line), with the
// file names in it relative to the file's folder. Returns "PATH:LINE: what is wrong", or
// nothing.
std::string apply_rc_text(std::string_view text, std::string_view path, CheckOptions& options);

// Where a .kalvo-checkrc is wrong: its line (from 1) and what is wrong with it.
struct RcFault {
  int64_t line = 0;
  std::string what;
};

// As apply_rc_text, the fault told apart from the file's name; options are left as they
// were where there is one.
std::optional<RcFault> read_rc_text(std::string_view text, std::string_view path,
                                    CheckOptions& options);

}  // namespace kalvo
