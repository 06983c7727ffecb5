// Which synonym file a document uses, and reading one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/record_file.h"
#include "lsp/session/settings.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {

inline constexpr std::string_view kSynonymFileName = "kalvo.syn";

// The synonym file of the document at `document_path`: the setting (a path, absolute or
// relative to the workspace folder) when there is one, else kalvo.syn in the document's
// folder, else in the nearest folder above it inside the workspace folder; empty for none.
// `exists` tells whether a file is there (on disk or open in the editor).
std::string synonym_file_for(std::string_view document_path, std::string_view workspace_folder,
                             std::string_view setting,
                             const std::function<bool(const std::string&)>& exists);

// The name messages give the synonym file at `path`: relative to the workspace folder
// when it lies inside it (as kalvo-check names it run there), else the path; kalvo.syn for
// none.
std::string synonym_file_name(std::string_view path, std::string_view workspace_folder);

// Reads the synonym file at `path` (none when empty) as kalvo does: from `unsaved` when it
// is open in the editor, else from the disk. `name` is what messages call it.
std::unique_ptr<SynonymState> read_synonym_state(const std::string& path,
                                                 const std::string* unsaved, std::string uri,
                                                 const Settings& settings, RecordFile& scratch,
                                                 std::string name = {});

// The .kvx files below the workspace folder, for what counts them (unused-synonym,
// references): at most 10,000 of them among the first 20,000 entries, hidden folders
// (.git and the like) passed over, symbolic links not followed; a folder such as / or a
// home folder is no slower than that.
std::vector<std::string> workspace_sources(const std::string& folder);

// Whether a synonym file is at `path`: a file of any kind, as kalvo would open it (a named
// pipe or a folder too, which read_synonym_state then reports and takes as none).
bool synonym_file_present(const std::string& path);

// The whole content of a regular file, up to `limit` bytes; false with the reason when it
// cannot be read. Never waits: a named pipe or a device is not opened for good, and is
// "not a regular file".
bool read_whole_file(const std::string& path, size_t limit, std::string& text,
                     std::string& problem);

}  // namespace kalvo::lsp
