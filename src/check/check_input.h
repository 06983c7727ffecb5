// The checks of one input file: every record goes through the very steps kalvo takes
// (record reading, the synonyms, the splitting), and each step tells what it did.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_names.h"
#include "check/fortran_lexer.h"
#include "check/line_origins.h"
#include "check/output_map.h"
#include "check/report.h"
#include "check/suppressions.h"
#include "editing/split_statements.h"
#include "io/record_file.h"
#include "pipeline/apply_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo {

struct CheckSettings {
  CheckSet checks = default_checks();
  // gfortran's fixed-form line length; 0 for none.
  int32_t line_length = 72;
  // Findings that a suppression in the source covers still reach the report, marked (for
  // the SARIF log, which shows them as dismissed); else they are left out.
  bool keep_suppressed = false;
};

// What the .for file that kalvo writes of an input holds, and where each of its lines
// came from.
struct KalvoOutput {
  OutputMap map;
  std::string text;
  // The input record at which kalvo stops (0 when it runs through), and with which code.
  int64_t stop_record = 0;
  int32_t stop_code = 0;
};

// Receives what kalvo writes of an input one output line at a time, in place of the text
// and the map of KalvoOutput, so that a large input needs no more memory than a small one.
class OutputLineSink {
 public:
  virtual ~OutputLineSink() = default;
  // Output line `text`, without its CR LF, of input record `record`.
  virtual void line(int64_t record, std::string_view text) = 0;
};

// Told, record by record, which entries found their target in it, for a caller that keeps
// an index of where each entry applies.
class RecordEntriesSink {
 public:
  virtual void found(int64_t record, const TableFacts::EntrySet& entries) = 0;

 protected:
  ~RecordEntriesSink() = default;
};

// Big enough to be made once for a run: the index of the table and every per-line area.
class InputChecker {
 public:
  InputChecker(const SynonymTable& table, const CheckSettings& settings);

  // Checks the open `file`, giving its findings to `report` (when not null) as file
  // `file_index`; `output`, when not null, receives what kalvo writes of it, which ends
  // where kalvo stops; with `lines`, those go there, and `output` keeps only where kalvo
  // stops. Returns 0, or the status of the read that failed.
  IoStatus check(RecordFile& file, int32_t file_index, FindingSink* report, KalvoOutput* output,
                 OutputLineSink* lines = nullptr);

  // How many substitutions each entry made in the files checked so far.
  const std::array<int64_t, kMaxSynonyms>& uses() const { return origins_.uses; }
  // Where the checks that follow tell the entries each record found (null: nowhere).
  void set_entries_sink(RecordEntriesSink* sink) { entries_sink_ = sink; }
  // The suppressions of the file checked last.
  const SuppressionList& suppressions() const { return suppressions_; }

 private:
  void check_edited_line(int64_t record, int32_t length);
  // line-length and sequence-field, once for each output line.
  void check_output_lines(int64_t record, int32_t length, int32_t columns, bool split,
                          int32_t sequence_from);
  // The columns that the substitutions at input columns from + 1 to `to` added, which
  // are left in edits_, from left to right.
  int32_t growth_between(int32_t from, int32_t to);
  // Of edits_: the substitution that grows text at `display` without them past `limit`,
  // or the first that grows it; the first that shortens it.
  int32_t first_growing(int32_t display, int32_t limit) const;
  int32_t first_shortening() const;
  void add(Check check, int64_t record, int64_t column, int32_t entry, int64_t value);
  // A "*:" line that may hold a suppression.
  void read_suppression(int64_t record, int32_t columns);
  void report_unused_suppressions();
  void write_output(int64_t record, const Line& text, int32_t columns, bool edited);

  const SynonymTable& table_;
  CheckSettings settings_;
  SynonymIndex index_;
  TableFacts facts_;
  LineOrigins origins_;
  FortranLexer lexer_;
  SuppressionList suppressions_;

  // The run of one file.
  FindingSink* report_ = nullptr;
  KalvoOutput* output_ = nullptr;
  OutputLineSink* lines_ = nullptr;
  RecordEntriesSink* entries_sink_ = nullptr;
  int32_t file_index_ = 0;
  bool stopped_ = false;

  Line line_{};
  Line original_{};
  Line edited_{};
  int32_t original_length_ = 0;
  SplitColumnMap split_map_{};
  std::array<int16_t, kLineWidth> input_display_{};
  std::array<int16_t, kLineWidth> output_display_{};
  LineLayout layout_{};
  std::array<TextKind, kLineWidth> kinds_{};
  std::vector<MarkFinding> marks_;
  // The findings added for the record at work, so that none is added twice.
  struct Added {
    Check check;
    int64_t column;
    int32_t entry;
  };
  int64_t added_record_ = 0;
  std::vector<Added> added_;
  std::vector<LineEdit> edits_;
};

}  // namespace kalvo
