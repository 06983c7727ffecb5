/*
 * Reads the client's settings object and lays the result over what a .kalvo-checkrc gives.
 * parse_settings takes each member by itself: a wrong one adds a message and keeps its default,
 * while the others still hold. The flags it sets tell settings_over_rc what the client gave, which
 * a value equal to the default could not show.
 */
#include "lsp/session/settings.h"

#include <string_view>

namespace kalvo::lsp {

ParsedSettings parse_settings(const Json& value) {
  ParsedSettings parsed;
  Settings& settings = parsed.settings;
  // An empty list too: Neovim sends an empty Lua table as one.
  if (value.is_null() || (value.is_array() && value.empty())) return parsed;
  if (!value.is_object()) {
    parsed.problems.push_back("the setting kalvo must be an object; the defaults are used");
    return parsed;
  }
  if (const Json* synonyms = optional_member(value, "synonyms")) {
    if (synonyms->is_string()) {
      settings.synonyms = synonyms->get<std::string>();
    } else {
      parsed.problems.push_back(
          "the setting kalvo.synonyms must be a path; kalvo.syn beside the document is used");
    }
  }
  if (const Json* baseline = optional_member(value, "baseline")) {
    if (baseline->is_string()) {
      settings.baseline = baseline->get<std::string>();
    } else {
      parsed.problems.push_back("the setting kalvo.baseline must be a path; it is not used");
    }
  }
  if (const Json* length = optional_member(value, "lineLength")) {
    // "none" is stored as 0. The number 0 is refused below, so there is one way to ask for it.
    if (*length == "none") {
      settings.check.line_length = 0;
      settings.line_length_given = true;
    } else if (length->is_number_integer() && *length >= 1 && *length <= 100000) {
      settings.check.line_length = length->get<int32_t>();
      settings.line_length_given = true;
    } else {
      parsed.problems.push_back(
          "the setting kalvo.lineLength must be a number from 1 to 100000 or \"none\"; 72 is "
          "used");
    }
  }
  if (const Json* checks = optional_member(value, "checks")) {
    // The switches of kalvo-check, read by its own option parser.
    std::vector<std::string_view> arguments;
    std::string problem;
    if (!checks->is_array()) {
      problem = "it must be a list of -W switches";
    } else {
      for (const Json& item : *checks) {
        // The type is tested first because get_ref throws on an item that is not a string.
        if (!item.is_string() || item.get_ref<const std::string&>().substr(0, 2) != "-W") {
          problem = "each item must be a -W switch such as \"-Wall\" or \"-Wno-line-length\"";
          break;
        }
        arguments.push_back(item.get_ref<const std::string&>());
      }
    }
    if (problem.empty()) {
      // The trailing "x" is for the parser alone: the copy into `switches` stops before it.
      arguments.push_back("x");
      const ParsedOptions options = parse_check_options(arguments);
      if (options.error.empty()) {
        settings.check.checks = options.options.settings.checks;
        // Copied into strings, since the views point into `value`. An empty list counts as given
        // too.
        settings.switches.assign(arguments.begin(), arguments.end() - 1);
        settings.switches_given = true;
      } else {
        problem = options.error;
      }
    }
    if (!problem.empty()) {
      parsed.problems.push_back("the setting kalvo.checks is wrong (" + problem +
                                "); kalvo-check's default checks are used");
    }
  }
  return parsed;
}

Settings settings_over_rc(const Settings& settings, const CheckOptions& rc) {
  Settings under = settings;
  // An empty path means not given, so a client cannot blank out the file's path with "".
  if (under.synonyms.empty()) under.synonyms = rc.synonyms;
  if (under.baseline.empty()) under.baseline = rc.baseline;
  if (!settings.line_length_given) under.check.line_length = rc.settings.line_length;
  under.check.checks = rc.settings.checks;
  if (settings.switches_given) {
    // Laid over the file's, as kalvo-check lays its command line over it.
    std::vector<std::string_view> arguments(settings.switches.begin(), settings.switches.end());
    arguments.push_back("x");
    // Parsing starts from `rc`, not from the defaults, so a check that no switch names stays as
    // the file set it.
    const ParsedOptions options = parse_check_options(arguments, rc);
    // The same switches were read without the file: they cannot be wrong now.
    if (options.error.empty()) under.check.checks = options.options.settings.checks;
  }
  return under;
}

}  // namespace kalvo::lsp
