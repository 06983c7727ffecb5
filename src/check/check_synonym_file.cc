#include "check/check_synonym_file.h"

#include <array>
#include <string_view>

#include "synonyms/read_synonyms.h"

namespace kalvo {
namespace {

class DefinitionRecorder final : public DefinitionListener {
 public:
  DefinitionRecorder(SynonymFile& synonyms, const CheckSet& checks, Report& report,
                     bool keep_suppressed)
      : synonyms_(synonyms), checks_(checks), report_(report), keep_suppressed_(keep_suppressed) {}

  void definition_line(const DefinitionLine& line) override {
    const std::string_view text = line_text(line.text);
    synonyms_.lines.resize(static_cast<size_t>(line.number));
    synonyms_.lines.back() = text;
    if (line.kind == DefinitionLine::Kind::comment) {
      read_suppression(line.number, text);
      return;
    }
    if (line.kind != DefinitionLine::Kind::blank) synonyms_.suppressions.take_line(line.number);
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

  // A comment line, which may hold a suppression.
  void read_suppression(int64_t number, std::string_view text) {
    if (!may_hold_suppression(text)) return;
    ParsedSuppression parsed = parse_suppression(text, 1);
    if (!parsed.is_suppression) return;
    synonyms_.suppressions.add(number, text, parsed);
    if (!checks_.has(Check::bad_suppression)) return;
    for (const ParsedSuppression::Bad& bad : parsed.bad) {
      Finding finding;
      finding.check = Check::bad_suppression;
      finding.line = number;
      finding.column = bad.column;
      set_bad_suppression(finding, static_cast<int64_t>(bad.what), bad.text);
      report_.add(finding, text);
    }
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
    finding.suppression = synonyms_.suppressions.find(check, line);
    if (finding.suppression >= 0) {
      if (!keep_suppressed_) return;
      finding.suppressed = Suppressed::in_source;
    }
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
  bool keep_suppressed_;
};

}  // namespace

IoStatus check_synonym_file(RecordFile& file, SynonymTable& table, SynonymFile& synonyms,
                            const CheckSet& checks, Report& report, bool keep_suppressed) {
  synonyms.source.table = &table;
  synonyms.source.line_of_entry.clear();
  synonyms.source.synonym_column_of_entry.clear();
  synonyms.source.target_shared.clear();
  synonyms.lines.clear();
  synonyms.suppressions.reset();
  DefinitionRecorder recorder(synonyms, checks, report, keep_suppressed);
  if (const IoStatus status = read_synonyms(file, table, &recorder); status != 0) return status;

  // Lines behind the last one kalvo reads, with the same record reading.
  int64_t ignored = 0;
  int64_t first_ignored = 0;
  static Line line;
  for (int64_t number = kMaxDefinitionLines + 1;; ++number) {
    // kalvo never reads these lines, so a failure here is no failure of the file.
    if (read_record(file, line) != 0) break;
    if (line[0] == '*') recorder.read_suppression(number, line_text(line));
    if (!is_definition_line(line)) continue;
    synonyms.suppressions.take_line(number);
    if (ignored++ == 0) {
      first_ignored = number;
      recorder.ignored_line_ = line_text(line);
    }
  }
  if (ignored > 0) recorder.add(Check::ignored_definition, first_ignored, 1, -1, ignored);

  // An entry whose synonym is its target changes nothing, wherever it stands: no finding
  // is about one. The texts are trimmed once an entry, not once a pair (trimming looks at
  // the 255 columns, and a table of 100 entries has 4,950 pairs), and cheap tests come
  // before each comparison of texts: equal targets have the same length and ends, and a
  // synonym holds a target only where it holds the target's first and last characters.
  std::array<std::string_view, kMaxSynonyms> targets;
  std::array<std::string_view, kMaxSynonyms> synonym_texts;
  std::array<bool, kMaxSynonyms> identities{};
  std::array<uint32_t, kMaxSynonyms> target_ends{};
  // Bit c % 64 for each character c of the synonym.
  std::array<uint64_t, kMaxSynonyms> synonym_characters{};
  auto bit = [](char c) { return uint64_t{1} << (static_cast<unsigned char>(c) % 64); };
  for (int32_t k = 0; k < table.count; ++k) {
    const auto at = static_cast<size_t>(k);
    targets[at] = line_text(table.entries[at].target);
    synonym_texts[at] = line_text(table.entries[at].synonym);
    identities[at] = targets[at] == synonym_texts[at];
    const std::string_view t = targets[at];
    target_ends[at] =
        static_cast<uint32_t>(t.size()) << 16 |
        (t.empty() ? 0u
                   : static_cast<uint32_t>(static_cast<unsigned char>(t.front())) << 8 |
                         static_cast<unsigned char>(t.back()));
    for (const char c : synonym_texts[at]) synonym_characters[at] |= bit(c);
  }
  auto target = [&](int32_t k) { return targets[static_cast<size_t>(k)]; };
  auto identity = [&](int32_t k) { return identities[static_cast<size_t>(k)]; };
  auto same_target = [&](int32_t j, int32_t k) {
    return target_ends[static_cast<size_t>(j)] == target_ends[static_cast<size_t>(k)] &&
           target(j) == target(k);
  };
  const auto& lines = synonyms.source.line_of_entry;
  auto& shared = synonyms.source.target_shared;
  shared.assign(static_cast<size_t>(table.count), false);
  // Each entry whose target an earlier one has too; a finding at the first earlier one
  // that is no identity, where the entry is none either.
  for (int32_t k = 0; k < table.count; ++k) {
    bool reported = identity(k);
    for (int32_t j = 0; j < k; ++j) {
      if (!same_target(j, k)) continue;
      shared[static_cast<size_t>(j)] = true;
      shared[static_cast<size_t>(k)] = true;
      if (!reported && !identity(j)) {
        recorder.add(Check::duplicate_target, lines[static_cast<size_t>(k)], 2, j, 0);
        reported = true;
      }
    }
  }

  // A later entry finds its target in the text that an earlier one inserts.
  for (int32_t i = 0; i < table.count; ++i) {
    if (identity(i)) continue;
    const std::string_view synonym = synonym_texts[static_cast<size_t>(i)];
    const uint64_t characters = synonym_characters[static_cast<size_t>(i)];
    for (int32_t j = i + 1; j < table.count; ++j) {
      const std::string_view t = target(j);
      if (identity(j) || t.size() > synonym.size()) continue;
      const uint64_t ends = t.empty() ? 0 : bit(t.front()) | bit(t.back());
      if ((characters & ends) != ends) continue;
      const size_t at = synonym.find(t);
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
                            FindingSink& report, bool keep_suppressed) {
  if (synonyms.source.table == nullptr) return;
  const SynonymTable& table = *synonyms.source.table;
  const std::vector<SuppressedCheck>& suppressed = synonyms.suppressions.checks();
  std::vector<bool> used(suppressed.size());
  for (size_t k = 0; k < suppressed.size(); ++k) used[k] = suppressed[k].used;
  for (int32_t k = 0; k < table.count && checks.has(Check::unused_synonym); ++k) {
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
    finding.suppression = synonyms.suppressions.find(finding.check, finding.line);
    if (finding.suppression >= 0) {
      used[static_cast<size_t>(finding.suppression)] = true;
      if (!keep_suppressed) continue;
      finding.suppressed = Suppressed::in_source;
    }
    report.add(finding, synonyms.lines[static_cast<size_t>(finding.line - 1)]);
  }
  if (!checks.has(Check::unused_suppression)) return;
  for (size_t k = 0; k < suppressed.size(); ++k) {
    if (used[k] || !checks.has(suppressed[k].check)) continue;
    Finding finding;
    finding.file = 0;
    finding.check = Check::unused_suppression;
    finding.line = suppressed[k].line;
    finding.column = suppressed[k].column;
    finding.value = static_cast<int64_t>(suppressed[k].check);
    report.add(
        finding,
        synonyms.suppressions.directives()[static_cast<size_t>(suppressed[k].directive)].text);
  }
}

}  // namespace kalvo
