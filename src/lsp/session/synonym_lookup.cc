/*
 * Answers from a map keyed by the document's folder and runs the full search only on a miss. The
 * workspace folder is not part of the key, so the cache must be cleared when it changes.
 */
#include "lsp/session/synonym_lookup.h"

#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {

std::string SynonymFileLookup::find(std::string_view document_path,
                                    std::string_view workspace_folder, std::string_view setting,
                                    const std::function<bool(const std::string&)>& exists) {
  if (!setting.empty() || document_path.empty()) {
    return synonym_file_for(document_path, workspace_folder, setting, exists);
  }
  const size_t slash = document_path.rfind('/');
  std::string folder(document_path.substr(0, slash == std::string_view::npos ? 0 : slash));
  const auto found = by_folder_.find(folder);
  // An empty answer is kept too, so folders without a synonym file are not searched again.
  if (found != by_folder_.end()) return found->second;
  std::string answer = synonym_file_for(document_path, workspace_folder, setting, exists);
  by_folder_.emplace(std::move(folder), answer);
  return answer;
}

}  // namespace kalvo::lsp
