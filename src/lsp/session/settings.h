// The settings of the server: the object {"synonyms": ..., "lineLength": ..., "checks":
// [...], "baseline": ...} that clients send as "kalvo" in initializationOptions and as the section
// "kalvo" of workspace/configuration.
#pragma once

#include <string>
#include <vector>

#include "check/check_input.h"
#include "check/check_options.h"
#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

struct Settings {
  // The synonym file: a path, absolute or relative to the workspace folder; empty to find
  // kalvo.syn beside the document.
  std::string synonyms;
  // What the settings say, over kalvo-check's defaults.
  CheckSettings check;
  // The -W switches as given, and whether kalvo.lineLength was: a .kalvo-checkrc holds
  // beneath them, as it does beneath kalvo-check's command line.
  std::vector<std::string> switches;
  bool switches_given = false;
  bool line_length_given = false;
  // The baseline: a path, absolute or relative to the workspace folder; empty for none.
  std::string baseline;
  friend bool operator==(const Settings& a, const Settings& b) {
    return a.synonyms == b.synonyms && a.baseline == b.baseline &&
           a.check.checks.on == b.check.checks.on && a.check.line_length == b.check.line_length &&
           a.switches == b.switches && a.switches_given == b.switches_given &&
           a.line_length_given == b.line_length_given;
  }
};

struct ParsedSettings {
  Settings settings;
  // One message for each setting that was wrong, whose default was used instead.
  std::vector<std::string> problems;
};

// The settings in `value` (the "kalvo" object; null gives the defaults). Members the
// server does not know are passed over.
ParsedSettings parse_settings(const Json& value);

// The settings that hold for a document under a .kalvo-checkrc that says `rc`: what the
// settings give, and for the rest what the file gives (its file names as it resolves
// them).
Settings settings_over_rc(const Settings& settings, const CheckOptions& rc);

}  // namespace kalvo::lsp
