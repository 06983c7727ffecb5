// For the tests of the features: a text read as a record file from memory, the way the
// server reads a document, and a synonym table read from a text by kalvo's reader.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "io/record_file.h"
#include "lsp/features/code_actions.h"
#include "lsp/features/document_facts.h"
#include "lsp/session/positions.h"
#include "synonyms/read_synonyms.h"

namespace kalvo::lsp {

class TextFile {
 public:
  explicit TextFile(std::string_view text) : text_(text) {}
  ~TextFile() { (void)close_file(*file_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opened afresh, from its first byte.
  RecordFile& open() {
    (void)close_file(*file_);
    (void)open_memory(*file_, text_, "text");
    return *file_;
  }

 private:
  std::string text_;
  std::unique_ptr<RecordFile> file_ = std::make_unique<RecordFile>();
};

inline std::unique_ptr<SynonymTable> table_of(std::string_view synonyms) {
  auto table = std::make_unique<SynonymTable>();
  TextFile file(synonyms);
  (void)read_synonyms(file.open(), *table, nullptr);
  return table;
}

// A synonym file read by the checker's reader, and a .kvx text through kalvo's pipeline:
// what the features are given.
struct KvxForTests {
  KvxForTests(std::string_view synonym_text, std::string_view kvx_text,
              std::string_view name = "kalvo.syn") {
    TextFile syn(synonym_text);
    synonyms.source.name = name;
    Report report;
    (void)check_synonym_file(syn.open(), *table, synonyms, default_checks(), report);
    (void)read_document_facts(kvx_text, *table, facts);
  }
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymFile synonyms;
  DocumentFacts facts;
  const KalvoOutput& output = facts.output;
  const DocumentSubstitutions& substitutions = facts.substitutions;
};

// kalvo-check's default checks on a .kvx text, and what kalvo writes of it.
struct Checked {
  std::vector<Finding> findings;
  KalvoOutput output;
};

inline Checked check(const SynonymTable& table, std::string_view text) {
  Checked out;
  Report report;
  TextFile file(text);
  const auto checker = std::make_unique<InputChecker>(table, CheckSettings{});
  (void)checker->check(file.open(), 1, &report, &out.output);
  out.findings = report.findings;
  return out;
}

// `text` with an edit made.
inline std::string edited(std::string_view text, const RecordEdit& edit) {
  const LineIndex lines = index_lines(text);
  std::string changed(text);
  changed.replace(lines.record_starts[static_cast<size_t>(edit.record - 1)] +
                      static_cast<size_t>(edit.column - 1),
                  static_cast<size_t>(edit.removed), edit.inserted);
  return changed;
}

}  // namespace kalvo::lsp
