// The findings as text, written as they come: one GCC-style line each (with the source
// line and a caret below it when they go to a terminal), or one SARIF 2.1.0 log.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/baseline.h"
#include "check/check_options.h"
#include "check/report.h"
#include "check/sarif_location.h"
#include "check/suppressions.h"

namespace kalvo {

struct ReportSetup {
  ReportFormat format = ReportFormat::gcc;
  // `files[k]`: the name of file k as the GCC-style lines give it (file 0 the synonym
  // file), and `uris[k]` where the SARIF log puts it.
  std::vector<std::string> files;
  std::vector<ArtifactUri> uris;
  const SynonymSource* synonyms = nullptr;
  // GCC-style: each finding followed by its source line and a caret under the column.
  bool show_sources = false;
  // Each line's findings go out (and are flushed) as soon as the line is done, for a
  // terminal, where a user watches them come; else they go out in blocks.
  bool write_each_line = false;
  // SARIF: the URI of the folder the relative URIs start from (%SRCROOT%), the version of
  // kalvo-check and the address of its documentation (left out when empty).
  std::string base_uri;
  std::string_view version;
  std::string_view information_uri;
  // SARIF: the fixed-form line length; a source line's text past it (the sequence field)
  // stays out of the fingerprints of all but sequence-field findings. 0 for none.
  int32_t line_length = 0;
  // The suppressions of the synonym file and of the input file at work, which the SARIF
  // log names for a finding suppressed in the source.
  const SuppressionList* synonym_suppressions = nullptr;
  const SuppressionList* input_suppressions = nullptr;
  // --baseline, --write-baseline: the findings to leave out, and those to record. The
  // SARIF log names the baseline file `baseline_name`.
  BaselineRun* baseline = nullptr;
  std::string baseline_name;
  // Only records the findings in the baseline: no report is written.
  bool record_only = false;
  // The findings that the baseline leaves out, gathered here too when not null (for a
  // caller that shows the others itself).
  std::vector<Finding>* left_out = nullptr;
};

// How often each finding's fingerprint came up so far in the current file, so that the
// same finding on identical lines gets a fingerprint of its own on each. The table has a
// fixed size: once it holds kFingerprintsCounted fingerprints in one file, one not met
// before counts as a first occurrence.
inline constexpr size_t kFingerprintsCounted = size_t{1} << 14;
class OccurrenceCounts {
 public:
  // Forgets every count, at the start of a file (and before the first).
  void reset();
  // 1 the first time `hash` comes up after reset(), then 2, 3...
  uint32_t next(uint64_t hash);

 private:
  // A slot holds the high half of a hash (the low half chose where it stands) and its
  // count; 0 is free. Eight bytes, so that the table stays in the cache.
  struct Slot {
    uint32_t tag = 0;
    uint32_t count = 0;
  };
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  // kFingerprintsCounted * 2 slots once made.
  std::unique_ptr<Slot[], Free> slots_;
  // The slots in use, so that reset() clears only those.
  std::vector<uint32_t> used_;
};

// A sink that writes each finding out as soon as every finding of its line is in: the
// findings of a line go out in column order (at one column in the order of the checks),
// and a line's go out before the next line's. Writes to `out` in blocks; with `out` null
// it keeps the whole text (see text()).
class ReportWriter final : public FindingSink {
 public:
  ReportWriter(std::FILE* out, const ReportSetup& setup);
  // Without finish() (a stop inside the checks), what was found so far still goes out.
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void add(Finding finding, std::string_view source_line) override;
  // Writes out what is held and flushes `out`: at the end of a file, and before a
  // message goes to standard error, so that the report never comes out behind it.
  void flush();
  // File `file` could not be read (`what`: "cannot open: No such file or directory"): the
  // SARIF log records it as a notification of a run that did not succeed.
  void add_failure(int32_t file, std::string_view what);
  // Writes what is held and the end of the log, and flushes `out`.
  void finish();

  // The findings reported, the suppressed ones aside.
  int64_t count() const { return count_; }
  // A write to `out` failed; nothing more was written.
  bool failed() const { return failed_; }
  const std::string& text() const { return out_; }

 private:
  void write_held();
  void write_gcc(const Finding& f);
  void append_source_and_caret(const Finding& f);
  void write_sarif(const Finding& f, uint64_t fingerprint);
  void append_suppression(const Finding& f);
  // The hash of a held finding before its occurrence goes in, with `line` the line's part
  // of it and `whole_line` the whole line's, made where a sequence-field finding needs it.
  uint64_t finding_hash(const Finding& f, uint64_t line, uint64_t& whole_line,
                        std::string_view uri) const;
  void write_out(bool all);
  void flush_out();

  std::FILE* file_;
  const ReportSetup& setup_;
  std::string out_;
  std::string message_;
  // The findings of the current line, in order, and that line's text.
  std::vector<Finding> held_;
  std::string held_source_;
  // SARIF: the text that begins each result of a check, up to its message, and each
  // location in a file, up to its line.
  std::array<std::string, kCheckCount> result_start_;
  std::vector<std::string> file_start_;
  // SARIF: a related location in the synonym file, up to its line.
  std::string related_start_;
  // SARIF: the held line as a JSON string, and its part of the fingerprints.
  std::string snippet_;
  uint64_t line_hash_ = 0;
  uint64_t whole_line_hash_ = 0;
  // The same with the file's URI as the baseline names it.
  uint64_t baseline_line_hash_ = 0;
  uint64_t baseline_whole_line_hash_ = 0;
  // The held line is UTF-8 with characters past ASCII: its columns are counted anew.
  bool line_in_utf16_ = false;
  OccurrenceCounts occurrences_;
  int32_t counted_file_ = -1;
  // SARIF: the notifications of files that could not be read, as JSON.
  std::string failures_;
  bool first_result_ = true;
  bool finished_ = false;
  bool failed_ = false;
  int64_t count_ = 0;
};

// The collecting forms: a whole report (sorted) as one text.
std::string gcc_report(const Report& report, const ReportSetup& setup);
std::string sarif_report(const Report& report, const ReportSetup& setup);

// Whether `text` is valid UTF-8.
bool is_utf8(std::string_view text);
// The byte column `column` of `line` (valid UTF-8) in UTF-16 code units, as SARIF counts
// columns; columns past the line count one each.
int64_t utf16_column(std::string_view line, int64_t column);

// The partial fingerprint of a SARIF result: a 64-bit hash of the check, the file's URI, the
// line's text, the column, the target of the entry it names and the occurrence (the how
// manyth time that hash came up in the file), never of the line's number, so that the
// result keeps it when lines above it come or go.
uint64_t finding_fingerprint(std::string_view check, std::string_view uri,
                             std::string_view line_text, int64_t column, std::string_view target,
                             uint32_t occurrence = 1);

// The text of a source line that goes into the fingerprints: the first `line_length`
// bytes (the whole line with 0), or the whole line for a sequence-field finding, so that
// renumbered sequence fields change no other fingerprint.
std::string_view fingerprint_text(std::string_view line, int32_t line_length, Check check);

}  // namespace kalvo
