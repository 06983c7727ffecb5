/*
 * Turns the command line into options in one pass from left to right, then tests what only the
 * whole line can show, such as options that exclude each other or a missing file name. The first
 * error ends the work and is returned as a message, with the options read so far still beside it.
 * A repeated option overwrites its earlier value, while file names add up.
 */
#include "check/check_options.h"

namespace kalvo {
namespace {

// The value of --option=VALUE or --option VALUE; false when there is none.
bool take_value(const std::vector<std::string_view>& arguments, size_t& k, std::string_view option,
                std::string_view& value) {
  const std::string_view argument = arguments[k];
  // The '=' must follow the option name directly, so '--formatx=gcc' is no match for '--format'.
  // '--format=' does match and gives an empty value, which the callers have to deal with.
  if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
      argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
    return true;
  }
  // Stepping k past the value keeps the caller's loop from reading it again as a name or option.
  // The next argument is taken as it stands, even when it begins with '-'.
  if (argument == option && k + 1 < arguments.size()) {
    value = arguments[++k];
    return true;
  }
  return false;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, so that compares unequal instead of reading past
  // it.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ParsedOptions parse_check_options(const std::vector<std::string_view>& arguments) {
  ParsedOptions parsed;
  CheckOptions& options = parsed.options;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool only_names = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    std::string_view value;
    // An empty argument or a lone '-' counts as a name, and so does everything behind '--', which
    // lets a name begin with '-'.
    if (only_names || argument.empty() || argument[0] != '-' || argument == "-") {
      options.names.emplace_back(argument);
    } else if (argument == "--") {
      only_names = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (starts_with(argument, "--synonyms")) {
      if (!take_value(arguments, k, "--synonyms", value) || value.empty()) {
        return fail("option '--synonyms' needs a file name");
      }
      options.synonyms = value;
    } else if (starts_with(argument, "--translate")) {
      if (!take_value(arguments, k, "--translate", value) || value.empty()) {
        return fail("option '--translate' needs a name");
      }
      options.translate = std::string(value);
    } else if (starts_with(argument, "--line-markers")) {
      if (!take_value(arguments, k, "--line-markers", value) || value.empty()) {
        return fail("option '--line-markers' needs a name");
      }
      options.line_markers = std::string(value);
    } else if (starts_with(argument, "--marker-path")) {
      if (!take_value(arguments, k, "--marker-path", value) || value.empty()) {
        return fail("option '--marker-path' needs a path");
      }
      options.marker_path = std::string(value);
    } else if (starts_with(argument, "--line-length")) {
      if (!take_value(arguments, k, "--line-length", value)) {
        return fail("option '--line-length' needs a number or 'none'");
      }
      if (value == "none") {
        // 0 stands for no limit, which is why a typed 0 is refused below.
        options.settings.line_length = 0;
        continue;
      }
      int64_t n = 0;
      for (const char c : value) {
        // Testing n before it is multiplied keeps it at 1000009 or less however many digits
        // follow. '100001' passes the loop and is refused by the range test behind it.
        if (c < '0' || c > '9' || n > 100000) {
          n = -1;
          break;
        }
        n = n * 10 + (c - '0');
      }
      if (value.empty() || n < 1 || n > 100000) {
        return fail("invalid line length '" + std::string(value) +
                    "': give a number from 1 or 'none'");
      }
      options.settings.line_length = static_cast<int32_t>(n);
    } else if (starts_with(argument, "--format")) {
      if (!take_value(arguments, k, "--format", value)) {
        return fail("option '--format' needs 'gcc' or 'sarif'");
      }
      if (value == "gcc") {
        options.format = ReportFormat::gcc;
      } else if (value == "sarif") {
        options.format = ReportFormat::sarif;
      } else {
        return fail("unknown report format '" + std::string(value) + "': use 'gcc' or 'sarif'");
      }
    } else if (starts_with(argument, "--sarif-base")) {
      if (!take_value(arguments, k, "--sarif-base", value) || value.empty()) {
        return fail("option '--sarif-base' needs a folder");
      }
      options.sarif_base = value;
    } else if (argument == "-Wall") {
      // The -W options act in the order given: '-Wall -Wno-long-line' leaves long-line off, the
      // reverse order leaves it on.
      for (bool& on : options.settings.checks.on) on = true;
    } else if (starts_with(argument, "-Wno-")) {
      // Must come before the plain -W branch, which would look up 'no-long-line' as a check name.
      const std::string_view name = argument.substr(5);
      const std::optional<Check> check = find_check(name);
      if (!check) return fail("unknown check '" + std::string(name) + "'");
      if (*check == Check::overflow) return fail("the check 'overflow' cannot be switched off");
      options.settings.checks.set(*check, false);
    } else if (starts_with(argument, "-W")) {
      const std::string_view name = argument.substr(2);
      const std::optional<Check> check = find_check(name);
      if (!check) return fail("unknown check '" + std::string(name) + "'");
      options.settings.checks.set(*check, true);
    } else {
      return fail("unknown option '" + std::string(argument) + "'");
    }
  }
  options.settings.checks.set(Check::overflow, true);
  // Help and version need no file name and skip the tests below, but a bad option anywhere on the
  // line has already failed in the loop.
  if (options.help || options.version) return parsed;
  if (options.translate && options.line_markers) {
    return fail("--translate and --line-markers cannot be combined");
  }
  if (options.marker_path && !options.line_markers) {
    return fail("--marker-path needs --line-markers");
  }
  if (options.translate) {
    // The name was taken as the option's value, so whatever is in names is a second one:
    // '--translate a b' fails on 'b'.
    if (!options.names.empty()) return fail("--translate takes one name and no other");
    return parsed;
  }
  if (options.line_markers) {
    if (!options.names.empty()) return fail("--line-markers takes one name and no other");
    return parsed;
  }
  if (options.names.empty()) return fail("no file named");
  return parsed;
}

}  // namespace kalvo
