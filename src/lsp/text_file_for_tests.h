// For the tests of the features: a text opened as a record file, the way the server reads
// a document, and a synonym table read from a text by kalvo's reader.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "io/record_file.h"
#include "synonyms/read_synonyms.h"

namespace kalvo::testing {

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

}  // namespace kalvo::testing
