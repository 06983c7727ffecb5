// The settings of the server: the object {"synonyms": ..., "lineLength": ..., "checks":
// [...]} that clients send as "kalvo" in initializationOptions and as the section "kalvo"
// of workspace/configuration.
#pragma once

#include <string>
#include <vector>

#include "check/check_input.h"
#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {

struct Settings {
  // The synonym file: a path, absolute or relative to the workspace folder; empty to find
  // kalvo.syn beside the document.
  std::string synonyms;
  CheckSettings check;
  friend bool operator==(const Settings& a, const Settings& b) {
    return a.synonyms == b.synonyms && a.check.checks.on == b.check.checks.on &&
           a.check.line_length == b.check.line_length;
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

}  // namespace kalvo::lsp
