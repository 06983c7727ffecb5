#include "lsp/session/rc_files.h"

#include "lsp/rpc/message_reader.h"
#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {

const RcState* RcFiles::find(std::string_view document_path,
                             const std::function<const std::string*(const std::string&)>& unsaved) {
  if (document_path.empty()) return nullptr;
  const size_t slash = document_path.rfind('/');
  std::string folder(document_path.substr(0, slash == std::string_view::npos ? 0 : slash));
  auto found = by_folder_.find(folder);
  if (found == by_folder_.end()) {
    found = by_folder_.emplace(folder, find_rc_file(document_path, "")).first;
  }
  const std::string& path = found->second;
  if (path.empty()) return nullptr;
  auto [state, fresh] = read_.try_emplace(path);
  if (fresh) {
    RcState& rc = state->second;
    rc.path = path;
    if (const std::string* text = unsaved(path)) {
      rc.text = *text;
    } else if (!read_whole_file(path, kMaxMessageBytes, rc.text, rc.problem)) {
      return &rc;
    }
    CheckOptions options;
    rc.fault = read_rc_text(rc.text, path, options);
    if (!rc.fault) rc.options = std::move(options);
  }
  return &state->second;
}

}  // namespace kalvo::lsp
