// The findings as text: one GCC-style line each (with the source line and a caret below
// it when they go to a terminal), or one SARIF 2.1.0 log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/report.h"

namespace kalvo {

// `files[k]`: the name of file k as reports give it (file 0 the synonym file).
// FILE:LINE:COLUMN: SEVERITY: MESSAGE [-WNAME], a line each; with `show_sources`, each
// followed by its source line and a caret under the column.
std::string gcc_report(const Report& report, const std::vector<std::string>& files,
                       const SynonymSource& synonyms, bool show_sources);

std::string sarif_report(const Report& report, const std::vector<std::string>& files,
                         const SynonymSource& synonyms, std::string_view version);

}  // namespace kalvo
