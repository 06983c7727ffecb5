// The synonym file read exactly as kalvo reads it, and what kalvo never says about it:
// lines it rejects, lines it never reads, targets defined twice, synonyms that a later
// entry rewrites, and entries that replace nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check_names.h"
#include "check/report.h"
#include "check/suppressions.h"
#include "io/record_file.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

struct SynonymFile {
  SynonymSource source;
  // The text of each line read (the first 100 at most), for the lines shown below
  // findings.
  std::vector<std::string> lines;
  // Its "* kalvo-check: ..." comment lines.
  SuppressionList suppressions;
};

// Reads the open `file` into `table` and adds the findings about its lines (file 0) to
// `report`. `synonyms.source.name` must be set. Returns 0, or the status of the read
// that failed; the table then holds what was read before it. Findings that a suppression
// in the file covers are left out, or with `keep_suppressed` marked.
IoStatus check_synonym_file(RecordFile& file, SynonymTable& table, SynonymFile& synonyms,
                            const CheckSet& checks, Report& report, bool keep_suppressed = false);

// unused-synonym, once every input file has been checked, in the order of the entries;
// then unused-suppression of the synonym file's suppressions, which only then are known.
void report_unused_synonyms(const SynonymFile& synonyms,
                            const std::array<int64_t, kMaxSynonyms>& uses, const CheckSet& checks,
                            FindingSink& report, bool keep_suppressed = false);

}  // namespace kalvo
