// A baseline: the findings of one run, recorded so that later runs report only the ones
// that are new. A finding is known by its fingerprint (the SARIF log's, made with the
// file's URI relative to the baseline's folder), which stays when lines above it come or
// go and changes with its own line. The file is text, one finding a line in a fixed
// order, so that a renewed baseline shows in review as the lines that came and went:
//
//   # kalvo-check baseline ...
//   3f2a9c0d11e4b7a5 line-length src/prog.kvx
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_names.h"

namespace kalvo {

struct BaselineEntry {
  uint64_t fingerprint = 0;
  std::string check;
  // The file's URI relative to the baseline's folder (or an absolute file URI).
  std::string file;
};

// The file's text for `entries`, sorted by file, check and fingerprint.
std::string baseline_text(std::vector<BaselineEntry> entries);

// The entries of a baseline file's text; with `error` set (and `line` the line it is
// about) where a line is none.
struct ParsedBaseline {
  std::vector<BaselineEntry> entries;
  int64_t line = 0;
  std::string error;
};
ParsedBaseline parse_baseline(std::string_view text);

// A run against a baseline (--baseline) and one that records (--write-baseline).
class BaselineRun {
 public:
  // The recorded findings to leave out; none when there is no --baseline.
  void set_recorded(std::vector<BaselineEntry> entries);
  bool matching() const { return matching_; }
  bool recording = false;
  // Each file's URI as the baseline names it, by the reports' file numbers.
  std::vector<std::string> uris;

  // Whether the finding is recorded; the first such finding of each entry is.
  bool left_out(uint64_t fingerprint, Check check);
  void record(uint64_t fingerprint, Check check, int32_t file);

  int64_t left_out_count() const { return left_out_; }
  // The recorded entries that no finding matched, of the files in `checked`.
  int64_t gone(const std::vector<std::string>& checked) const;
  const std::vector<BaselineEntry>& recorded_now() const { return recorded_now_; }

 private:
  bool matching_ = false;
  // By fingerprint.
  std::vector<BaselineEntry> entries_;
  std::vector<bool> matched_;
  int64_t left_out_ = 0;
  std::vector<BaselineEntry> recorded_now_;
};

}  // namespace kalvo
