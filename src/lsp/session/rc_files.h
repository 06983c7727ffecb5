// The .kalvo-checkrc files that hold for the documents, each found once for a folder and
// read once until it may have changed, from the editor's unsaved text while it is open
// there.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "check/check_options.h"
#include "check/rc_file.h"

namespace kalvo::lsp {

struct RcState {
  // Absolute.
  std::string path;
  std::string text;
  // What it says, over kalvo-check's defaults; the defaults where it is wrong.
  CheckOptions options;
  std::optional<RcFault> fault;
  // Why it could not be read.
  std::string problem;
};

class RcFiles {
 public:
  // The file that holds for the document at `document_path` (absolute), or null for none.
  // `unsaved` gives the editor's text of a path open there, or null.
  const RcState* find(std::string_view document_path,
                      const std::function<const std::string*(const std::string&)>& unsaved);
  // Every one found or read so far.
  const std::map<std::string, RcState>& read() const { return read_; }
  // Whenever one may have come, gone or changed: a watched-file event, one opened, changed
  // or closed in the editor.
  void clear() {
    by_folder_.clear();
    read_.clear();
  }
  // Every file read again at its next use, each folder's walk kept: for a document closed
  // in the editor, which changes what is read (one it held unsaved, one no document uses
  // any more) but no file on the disk. Walking every folder up to the root again cost a
  // close with 1,000 documents open about 3 ms of stat and readlink calls.
  void forget_texts() { read_.clear(); }

 private:
  std::unordered_map<std::string, std::string> by_folder_;
  std::map<std::string, RcState> read_;
};

}  // namespace kalvo::lsp
