// Which synonym file the documents of a folder use, found once for the folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvo::lsp {

// synonym_file_for's answers (synonym_files.h) kept by the document's folder, so that the documents
// of one folder cost one look at the disk between them. Cleared whenever a synonym file may have
// come or gone (a watched-file event, a synonym file opened or closed, new settings).
class SynonymFileLookup {
 public:
  std::string find(std::string_view document_path, std::string_view workspace_folder,
                   std::string_view setting, const std::function<bool(const std::string&)>& exists);
  void clear() { by_folder_.clear(); }

 private:
  std::unordered_map<std::string, std::string> by_folder_;
};

}  // namespace kalvo::lsp
