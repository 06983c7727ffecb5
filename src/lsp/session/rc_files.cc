#include "lsp/session/rc_files.h"

#include <filesystem>
#include <system_error>

#include "lsp/rpc/message_reader.h"
#include "lsp/session/synonym_files.h"

namespace kalvo::lsp {

namespace {

// The .kalvo-checkrc that the walk found, named the way the document is: on Windows the
// walk names it by its canonical path ("Z:/tmp/...", the drive as the system spells it),
// where the editor's URI may say "/tmp/..." or "c:/...", and the file open in the editor,
// its watching and its findings go by the editor's name.
std::string named_as_document(std::string_view document_folder, const std::string& found) {
#ifdef _WIN32
  namespace fs = std::filesystem;
  std::string folder(document_folder);
  for (;;) {
    const std::string candidate = folder + "/" + std::string(kRcName);
    std::error_code error;
    if (fs::equivalent(fs::path{candidate}, fs::path{found}, error)) return candidate;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0 || folder.ends_with(":")) return found;
    folder.erase(slash);
  }
#else
  (void)document_folder;
  return found;
#endif
}

}  // namespace

const RcState* RcFiles::find(std::string_view document_path,
                             const std::function<const std::string*(const std::string&)>& unsaved) {
  if (document_path.empty()) return nullptr;
  const size_t slash = document_path.rfind('/');
  std::string folder(document_path.substr(0, slash == std::string_view::npos ? 0 : slash));
  auto found = by_folder_.find(folder);
  if (found == by_folder_.end()) {
    std::string rc = find_rc_file(document_path, "");
    if (!rc.empty()) rc = named_as_document(folder, rc);
    found = by_folder_.emplace(folder, std::move(rc)).first;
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
