#include "check/check_synonym_file.h"

#include <string_view>

#include "synonyms/read_synonyms.h"

namespace kalvo {
namespace {

class DefinitionRecorder final : public DefinitionListener {
 public:
  DefinitionRecorder(SynonymFile& synonyms, const CheckSet& checks, Report& report)
      : synonyms_(synonyms), checks_(checks), report_(report) {}

  void definition_line(const DefinitionLine& line) override {
    const std::string_view text = line_text(line.text);
    synonyms_.lines.resize(static_cast<size_t>(line.number));
    synonyms_.lines.back() = text;
    if (line.kind == DefinitionLine::Kind::rejected) {
      add(Check::rejected_definition, line.number, 1, -1,
          rejection_value(line.code, text.empty() ? ' ' : text[0],
                          line.number == 1 && begins_with_byte_order_mark(text)));
    }
    if (line.kind != DefinitionLine::Kind::accepted) return;
    // The synonym begins behind the second delimiter, wherever the target's own trailing
    // blanks put that.
    const size_t second = text.find(text[0], 1);
    synonyms_.source.line_of_entry.push_back(line.number);
    synonyms_.source.synonym_column_of_entry.push_back(static_cast<int64_t>(second) + 2);
  }

  void add(Check check, int64_t line, int64_t column, int32_t entry, int64_t value) {
    if (!checks_.has(check)) return;
    Finding finding;
    finding.file = 0;
    finding.check = check;
    finding.line = line;
    finding.column = column;
    finding.entry = entry;
    finding.value = value;
    const std::string& source = static_cast<size_t>(line) <= synonyms_.lines.size()
                                    ? synonyms_.lines[static_cast<size_t>(line - 1)]
                                    : ignored_line_;
    report_.add(finding, source);
  }

  std::string ignored_line_;

 private:
  SynonymFile& synonyms_;
  const CheckSet& checks_;
  Report& report_;
};

}  // namespace

IoStatus check_synonym_file(RecordFile& file, SynonymTable& table, SynonymFile& synonyms,
                            const CheckSet& checks, Report& report) {
  synonyms.source.table = &table;
  synonyms.source.line_of_entry.clear();
  synonyms.source.synonym_column_of_entry.clear();
  synonyms.source.target_shared.clear();
  synonyms.lines.clear();
  DefinitionRecorder recorder(synonyms, checks, report);
  if (const IoStatus status = read_synonyms(file, table, &recorder); status != 0) return status;

  // Lines behind the last one kalvo reads, with the same record reading.
  int64_t ignored = 0;
  int64_t first_ignored = 0;
  static Line line;
  for (int64_t number = kMaxDefinitionLines + 1;; ++number) {
    // kalvo never reads these lines, so a failure here is no failure of the file.
    if (read_record(file, line) != 0) break;
    if (!is_definition_line(line)) continue;
    if (ignored++ == 0) {
      first_ignored = number;
      recorder.ignored_line_ = line_text(line);
    }
  }
  if (ignored > 0) recorder.add(Check::ignored_definition, first_ignored, 1, -1, ignored);

  // An entry whose synonym is its target changes nothing, wherever it stands: no finding
  // is about one.
  auto target = [&](int32_t k) { return line_text(table.entries[static_cast<size_t>(k)].target); };
  auto identity = [&](int32_t k) { return is_identity(table.entries[static_cast<size_t>(k)]); };
  const auto& lines = synonyms.source.line_of_entry;
  auto& shared = synonyms.source.target_shared;
  shared.assign(static_cast<size_t>(table.count), false);
  for (int32_t k = 0; k < table.count; ++k) {
    for (int32_t j = 0; j < k; ++j) {
      if (target(j) == target(k)) {
        shared[static_cast<size_t>(j)] = true;
        shared[static_cast<size_t>(k)] = true;
      }
    }
  }
  for (int32_t k = 0; k < table.count; ++k) {
    if (identity(k)) continue;
    for (int32_t j = 0; j < k; ++j) {
      if (!identity(j) && target(j) == target(k)) {
        recorder.add(Check::duplicate_target, lines[static_cast<size_t>(k)], 2, j, 0);
        break;
      }
    }
  }

  // A later entry finds its target in the text that an earlier one inserts.
  for (int32_t i = 0; i < table.count; ++i) {
    if (identity(i)) continue;
    const std::string_view synonym = line_text(table.entries[static_cast<size_t>(i)].synonym);
    for (int32_t j = i + 1; j < table.count; ++j) {
      if (identity(j)) continue;
      const size_t at = synonym.find(target(j));
      if (at == std::string_view::npos) continue;
      recorder.add(Check::chained_synonym, lines[static_cast<size_t>(i)],
                   synonyms.source.synonym_column_of_entry[static_cast<size_t>(i)] +
                       static_cast<int64_t>(at),
                   j, 0);
    }
  }
  return 0;
}

void report_unused_synonyms(const SynonymFile& synonyms,
                            const std::array<int64_t, kMaxSynonyms>& uses, const CheckSet& checks,
                            FindingSink& report) {
  if (!checks.has(Check::unused_synonym) || synonyms.source.table == nullptr) return;
  const SynonymTable& table = *synonyms.source.table;
  for (int32_t k = 0; k < table.count; ++k) {
    // An entry whose synonym is its target is kept on purpose and changes nothing anyway.
    if (uses[static_cast<size_t>(k)] != 0 || is_identity(table.entries[static_cast<size_t>(k)])) {
      continue;
    }
    Finding finding;
    finding.file = 0;
    finding.check = Check::unused_synonym;
    finding.line = synonyms.source.line_of_entry[static_cast<size_t>(k)];
    finding.column = 2;
    finding.entry = k;
    report.add(finding, synonyms.lines[static_cast<size_t>(finding.line - 1)]);
  }
}

}  // namespace kalvo
