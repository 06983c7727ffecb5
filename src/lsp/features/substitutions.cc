#include "lsp/features/substitutions.h"

#include <algorithm>

namespace kalvo::lsp {

// Forwards every substitution to the column follower, after reading from it what the
// target's columns were: text of the input, or text that an earlier entry inserted.
class SubstitutionFinder::Recorder final : public SubstitutionObserver {
 public:
  Recorder(LineOrigins& origins, const TableFacts& facts) : origins_(origins), facts_(facts) {}

  void start(LineSubstitutions& out) {
    out_ = &out;
    out.made.clear();
    out.overflowed = false;
    end_of_.fill(0);
  }

  void substituted(int32_t entry, int32_t column, int32_t target_length,
                   int32_t synonym_length) override {
    record(entry, column, target_length, false);
    origins_.substituted(entry, column, target_length, synonym_length);
  }

  void would_overflow(int32_t entry, int32_t column) override {
    record(entry, column, facts_.target_length[static_cast<size_t>(entry)], true);
    origins_.would_overflow(entry, column);
    out_->overflowed = true;
    out_->overflow = origins_.overflow;
  }

 private:
  // The occurrence of the target at `column` of the line as it is now, from the origins of
  // its columns.
  void record(int32_t entry, int32_t column, int32_t target_length, bool overflows) {
    Substitution made;
    made.entry = entry;
    made.overflows = overflows;
    made.first = kLineWidth + 1;
    for (int32_t k = column; k < column + target_length; ++k) {
      const ColumnOrigin origin = origins_.origin(k);
      int32_t last = origin.column;
      if (origin.entry >= 0) {
        made.direct = false;
        last = std::max<int32_t>(last, end_of_[static_cast<size_t>(origin.column)]);
      }
      made.first = std::min<int32_t>(made.first, origin.column);
      made.last = std::max(made.last, last);
    }
    // The inserted text takes the origin of the target's first column: a later entry
    // that rewrites it finds this occurrence's columns there.
    const auto key = static_cast<size_t>(origins_.origin(column).column);
    end_of_[key] = static_cast<int16_t>(std::max<int32_t>(end_of_[key], made.last));
    out_->made.push_back(std::move(made));
  }

  LineOrigins& origins_;
  const TableFacts& facts_;
  LineSubstitutions* out_ = nullptr;
  // For an input column where an occurrence began: the last input column it stems from.
  std::array<int16_t, kLineWidth + 1> end_of_{};
};

SubstitutionFinder::SubstitutionFinder(const SynonymTable& table)
    : table_(table), index_(std::make_unique<SynonymIndex>()) {
  index_synonyms(table, *index_);
  learn_table(table, facts_);
  origins_ = std::make_unique<LineOrigins>(table, facts_, false, false);
  recorder_ = std::make_unique<Recorder>(*origins_, facts_);
}

SubstitutionFinder::~SubstitutionFinder() = default;

void SubstitutionFinder::find(const Line& line, int32_t length, LineSubstitutions& out) {
  recorder_->start(out);
  if (index_->count == 0) return;
  line_ = line;
  origins_->start(line_, length);
  const int32_t edited = apply_synonyms(line_, length, table_, *index_, recorder_.get());
  if (edited == kSynonymsOverflow) return;
  for (Substitution& made : out.made) {
    if (!made.direct) continue;
    for (int32_t p = 1; p <= edited; ++p) {
      const ColumnOrigin origin = origins_->origin(p);
      if (origin.entry >= 0 && origin.column == made.first) {
        made.becomes += line_[static_cast<size_t>(p - 1)];
      }
    }
  }
}

IoStatus find_document_substitutions(RecordFile& input, SubstitutionFinder& finder,
                                     DocumentSubstitutions& out) {
  out = DocumentSubstitutions{};
  Line line;
  LineSubstitutions found;
  for (int64_t record = 1;; ++record) {
    int32_t columns = 0;
    const IoStatus status = read_record(input, line, columns);
    if (status < 0) return 0;
    if (status > 0) return status;
    // As kalvo tells them apart: "*:" first, which is also a comment mark.
    RecordKind kind = RecordKind::edited;
    if (line[0] == '*' && line[1] == ':') {
      kind = RecordKind::dropped;
    } else if (line[0] == '*' || line[0] == 'C' || line[0] == 'c') {
      kind = RecordKind::comment;
    }
    out.kinds.push_back(kind);
    if (kind == RecordKind::edited) {
      finder.find(line, trimmed_length(line, columns), found);
      for (Substitution& made : found.made) out.substitutions.push_back(std::move(made));
      if (found.overflowed && out.overflow_record == 0) {
        out.overflow_record = record;
        out.overflow = found.overflow;
      }
    }
    out.first.push_back(static_cast<uint32_t>(out.substitutions.size()));
  }
}

const Substitution* substitution_at(const DocumentSubstitutions& document, int64_t record,
                                    int32_t column) {
  if (record < 1 || record > document.records()) return nullptr;
  const Substitution* partly = nullptr;
  for (const Substitution* s = document.begin(record); s != document.end(record); ++s) {
    if (column < s->first || column > s->last) continue;
    if (s->direct) return s;
    if (partly == nullptr) partly = s;
  }
  return partly;
}

}  // namespace kalvo::lsp
