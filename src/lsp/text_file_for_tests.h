// For the tests of the features: a text opened as a record file, the way the server reads
// a document, and a synonym table read from a text by kalvo's reader.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "check/check_synonym_file.h"
#include "io/record_file.h"
#include "lsp/document_facts.h"
#include "synonyms/read_synonyms.h"

namespace kalvo::lsp {

// An anonymous file in memory holding `text`, opened through its /proc name.
class TextFile {
 public:
  explicit TextFile(std::string_view text) : fd_(memfd_create("text", 0)) {
    if (fd_ >= 0 && !text.empty()) {
      ok_ = ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    } else {
      ok_ = fd_ >= 0;
    }
  }
  ~TextFile() {
    (void)close_file(*file_);
    if (fd_ >= 0) ::close(fd_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opened afresh, from its first byte.
  RecordFile& open() {
    (void)close_file(*file_);
    if (!ok_ || open_existing(*file_, "/proc/self/fd/" + std::to_string(fd_)) != 0) {
      file_->fd = -1;
    }
    return *file_;
  }

 private:
  int fd_;
  bool ok_ = false;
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

}  // namespace kalvo::lsp
