/*
 * Turns command-line arguments and single lines of .kalvo-checkrc into a CheckOptions. Both entry
 * points hand options to parse_option, which changes the options in place and reports trouble as a
 * message, an empty string meaning success. The argument index travels by reference through
 * parse_option into take_value, so that an option can consume the argument behind it. The command
 * line is checked for options that exclude or need one another after all arguments are read; an rc
 * line is instead held to a short list of permitted options.
 */
#include "check/check_options.h"

namespace kalvo {
namespace {

// The value of --option=VALUE or --option VALUE; false when there is none.
bool take_value(const std::vector<std::string_view>& arguments, size_t& k, std::string_view option,
                std::string_view& value) {
  const std::string_view argument = arguments[k];
  // The size test comes first so that argument[option.size()] exists. "--line-length=80" yields
  // "80"; "--synonyms=" yields an empty value and still returns true, which is why callers that
  // need text test for empty themselves.
  if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
      argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
    return true;
  }
  if (argument == option && k + 1 < arguments.size()) {
    // Moving the caller's k keeps the value from being read again as a file name. The next
    // argument is taken whatever it looks like, even with a leading '-'.
    value = arguments[++k];
    return true;
  }
  return false;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr shortens the count to what is there, so a text shorter than the prefix compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// The option arguments[k] (with its value, which may be the next argument) applied to
// `options`; what is wrong with it, or nothing.
std::string parse_option(const std::vector<std::string_view>& arguments, size_t& k,
                         CheckOptions& options) {
  const std::string_view argument = arguments[k];
  std::string_view value;
  if (argument == "--help") {
    options.help = true;
  } else if (argument == "--version") {
    options.version = true;
  } else if (argument == "--no-rc") {
    options.no_rc = true;
  } else if (argument == "--names-are-files") {
    options.names_are_files = true;
  } else if (starts_with(argument, "--synonyms")) {
    if (!take_value(arguments, k, "--synonyms", value) || value.empty()) {
      return std::string("option '--synonyms' needs a file name");
    }
    options.synonyms = value;
  } else if (starts_with(argument, "--baseline")) {
    if (!take_value(arguments, k, "--baseline", value) || value.empty()) {
      return std::string("option '--baseline' needs a file name");
    }
    options.baseline = value;
  } else if (starts_with(argument, "--write-baseline")) {
    if (!take_value(arguments, k, "--write-baseline", value) || value.empty()) {
      return std::string("option '--write-baseline' needs a file name");
    }
    options.write_baseline = value;
  } else if (starts_with(argument, "--translate")) {
    if (!take_value(arguments, k, "--translate", value) || value.empty()) {
      return std::string("option '--translate' needs a name");
    }
    options.translate = std::string(value);
  } else if (starts_with(argument, "--line-markers")) {
    if (!take_value(arguments, k, "--line-markers", value) || value.empty()) {
      return std::string("option '--line-markers' needs a name");
    }
    options.line_markers = std::string(value);
  } else if (starts_with(argument, "--marker-path")) {
    if (!take_value(arguments, k, "--marker-path", value) || value.empty()) {
      return std::string("option '--marker-path' needs a path");
    }
    options.marker_path = std::string(value);
  } else if (starts_with(argument, "--line-length")) {
    if (!take_value(arguments, k, "--line-length", value)) {
      return std::string("option '--line-length' needs a number or 'none'");
    }
    if (value == "none") {
      options.settings.line_length = 0;
      return {};
    }
    int64_t n = 0;
    for (const char c : value) {
      // Testing n before the multiplication bounds it: the largest value that can arise is 100000
      // * 10 + 9, so a long row of digits cannot overflow. For "72", n goes 0, 7, 72.
      if (c < '0' || c > '9' || n > 100000) {
        n = -1;
        break;
      }
      n = n * 10 + (c - '0');
    }
    // "0" is refused because a line_length of 0 means no limit, which is spelled 'none'. The upper
    // bound is tested again since the last digit may have passed it: "100001" leaves the loop as
    // 100001.
    if (value.empty() || n < 1 || n > 100000) {
      return std::string("invalid line length '" + std::string(value) +
                         "': give a number from 1 or 'none'");
    }
    options.settings.line_length = static_cast<int32_t>(n);
  } else if (starts_with(argument, "--format")) {
    if (!take_value(arguments, k, "--format", value)) {
      return std::string("option '--format' needs 'gcc' or 'sarif'");
    }
    if (value == "gcc") {
      options.format = ReportFormat::gcc;
    } else if (value == "sarif") {
      options.format = ReportFormat::sarif;
    } else {
      return std::string("unknown report format '" + std::string(value) +
                         "': use 'gcc' or 'sarif'");
    }
  } else if (starts_with(argument, "--sarif-base")) {
    if (!take_value(arguments, k, "--sarif-base", value) || value.empty()) {
      return std::string("option '--sarif-base' needs a folder");
    }
    options.sarif_base = value;
  } else if (argument == "-Wall") {
    for (bool& on : options.settings.checks.on) on = true;
  } else if (starts_with(argument, "-Wno-")) {
    const std::string_view name = argument.substr(5);
    const std::optional<Check> check = find_check(name);
    if (!check) return std::string("unknown check '" + std::string(name) + "'");
    if (*check == Check::overflow)
      return std::string("the check 'overflow' cannot be switched off");
    options.settings.checks.set(*check, false);
  } else if (starts_with(argument, "-W")) {
    const std::string_view name = argument.substr(2);
    const std::optional<Check> check = find_check(name);
    if (!check) return std::string("unknown check '" + std::string(name) + "'");
    options.settings.checks.set(*check, true);
  } else {
    return std::string("unknown option '" + std::string(argument) + "'");
  }
  return {};
}

}  // namespace

// Names and options may be mixed in any order. The first bad argument ends the parsing, and the
// result then carries the message along with the options applied up to there.
ParsedOptions parse_check_options(const std::vector<std::string_view>& arguments,
                                  const CheckOptions& start) {
  ParsedOptions parsed;
  parsed.options = start;
  CheckOptions& options = parsed.options;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool only_names = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    // A lone "-" and an empty argument count as names. After "--" everything does, so "-- -x.f"
    // names the file "-x.f".
    if (only_names || argument.empty() || argument[0] != '-' || argument == "-") {
      options.names.emplace_back(argument);
    } else if (argument == "--") {
      // parse_option runs inside the next condition, so a valid option is applied there and the
      // loop simply goes on, with k already past a separate value.
      only_names = true;
    } else if (std::string error = parse_option(arguments, k, options); !error.empty()) {
      return fail(std::move(error));
    }
  }
  // Set after the loop, so it holds even if `start` came with this check off.
  options.settings.checks.set(Check::overflow, true);
  // Returning here lets --help and --version work without a file name and beside options that
  // conflict. A malformed option has already failed in the loop.
  if (options.help || options.version) return parsed;
  if (options.translate && options.line_markers) {
    return fail("--translate and --line-markers cannot be combined");
  }
  if (options.marker_path && !options.line_markers) {
    return fail("--marker-path needs --line-markers");
  }
  // These two modes carry their own name, so they return before the test for an empty name list.
  if (options.translate) {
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

std::string parse_rc_line(std::string_view line, CheckOptions& options) {
  // An option and its value apart, or in one with '='.
  std::vector<std::string_view> words;
  const size_t blank = line.find_first_of(" \t");
  const size_t equals = line.find('=');
  // An '=' ahead of the first blank means the value is attached, and the line stays whole so that
  // the value may contain blanks: "--sarif-base=my dir" is one word. In "--synonyms a=b.syn" the
  // blank comes first, so the value is "a=b.syn".
  if (blank == std::string_view::npos || (equals != std::string_view::npos && equals < blank)) {
    words.push_back(line);
  } else {
    words.push_back(line.substr(0, blank));
    words.push_back(line.substr(line.find_first_not_of(" \t", blank)));
  }
  const std::string_view option = words[0];
  constexpr std::string_view kAllowed[] = {"-W", "--line-length", "--synonyms", "--baseline",
                                           "--sarif-base"};
  bool allowed = false;
  for (const std::string_view prefix : kAllowed) allowed = allowed || starts_with(option, prefix);
  // An empty line ends here too, since its only word is empty.
  if (option.empty() || option[0] != '-') {
    return "'" + std::string(line) + "' is no option: name the files to check on the command line";
  }
  if (!allowed) {
    // Tells options that exist but are not permitted here from unknown ones, to give a more
    // helpful message.
    if (option == "--help" || option == "--version" || starts_with(option, "--format") ||
        starts_with(option, "--translate") || starts_with(option, "--line-markers") ||
        starts_with(option, "--marker-path") || starts_with(option, "--write-baseline") ||
        option == "--no-rc" || option == "--names-are-files") {
      // Cuts off an attached value, so "--format=sarif" is reported as '--format'; without an '='
      // the whole word is kept.
      return "option '" + std::string(option.substr(0, option.find('='))) +
             "' belongs on the command line, not in .kalvo-checkrc";
    }
    return "unknown option '" + std::string(option) + "'";
  }
  size_t k = 0;
  std::string error = parse_option(words, k, options);
  // k ends on the last word consumed. "--line-length 80" leaves it at 1 with two words, which
  // fits; "-Wall yes" leaves it at 0, so "yes" is left over. The option itself has been applied by
  // then, even though an error is returned.
  if (error.empty() && k + 1 != words.size()) {
    error = "option '" + std::string(option) + "' takes no value";
  }
  return error;
}

}  // namespace kalvo
