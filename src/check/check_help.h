// What each check finds, why it matters, an example and the fix: the help that rule lists
// (SARIF's fullDescription and help) show beside a check's one-line summary.
#pragma once

#include <string>
#include <string_view>

#include "check/check_names.h"

namespace kalvo {

struct CheckHelp {
  // What the check finds, in a paragraph.
  std::string_view description;
  // Why it matters.
  std::string_view why;
  // Lines of kalvo.syn and of a source that give the finding, each with the file's name
  // and a '|' in front ("kalvo.syn|/N/100/", "prog.kvx|      X = N").
  std::string_view example;
  std::string_view fix;
};

const CheckHelp& check_help(Check check);

// The help as plain text and as Markdown, from the same parts.
std::string help_text(const CheckHelp& help);
std::string help_markdown(const CheckHelp& help);

}  // namespace kalvo
