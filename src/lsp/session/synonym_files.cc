/*
 * Settles which synonym file goes with a document and turns that file into a SynonymState. The
 * search works on path text and asks about files only through the caller's exists callback. For a
 * chosen path, read_synonym_state takes the unsaved text or calls read_whole_file, runs the text
 * through the synonym check, then builds the index and the checker from the table. The walk for
 * .kvx files stands apart and shares no state with this.
 */
#include "lsp/session/synonym_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "lsp/rpc/message_reader.h"
#include "lsp/session/uri.h"

namespace kalvo::lsp {
namespace {

namespace fs = std::filesystem;

// Purely lexical: links are not resolved and the path need not exist. Normalising leaves the last
// slash on "/w/", which would then differ from "/w" when folders are compared as text; the loop
// takes it off but keeps a lone "/".
std::string normal(const fs::path& path) {
  std::string text = path.lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Expects both sides to have been through normal. The byte after the prefix must be a slash, so
// "/w" holds "/w/a" but not "/wide"; "/" already ends in its slash.
bool inside(std::string_view folder, std::string_view path) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  if (path.substr(0, folder.size()) != folder) return false;
  return folder == "/" || (path.size() > folder.size() && path[folder.size()] == '/');
}

}  // namespace

std::string synonym_file_for(std::string_view document_path, std::string_view workspace_folder,
                             std::string_view setting,
                             const std::function<bool(const std::string&)>& exists) {
  const fs::path document(document_path);
  const std::string root = workspace_folder.empty() ? std::string() : normal(workspace_folder);
  if (!setting.empty()) {
    const fs::path given(setting);
    if (given.is_absolute()) return normal(given);
    // Without a workspace folder a relative setting starts from the document's own folder:
    // "named.syn" for /w/a/prog.kvx is /w/a/named.syn. No setting is looked up through exists.
    const fs::path base = !root.empty() ? fs::path(root) : document.parent_path();
    return normal(base / given);
  }
  if (document_path.empty()) return {};
  // One buffer cut back a folder at a time, so that a path of n folders costs n looks
  // rather than n normalisations of the whole path.
  std::string candidate = normal(document.parent_path());
  // The length of the folder now looked at, within candidate. For /w/a it is 4 and the look is at
  // /w/a/kalvo.syn; the slash at 2 then makes it 2, for /w/kalvo.syn.
  size_t folder = candidate.size();
  for (;;) {
    // An empty folder or "/" gets no separator, which would make a relative name absolute or
    // double the slash.
    const bool at_top = folder == 0 || (folder == 1 && candidate[0] == '/');
    candidate.resize(folder);
    if (!at_top) candidate += '/';
    candidate += kSynonymFileName;
    if (exists(candidate)) return candidate;
    // Taken after the name is appended, since growing the string may move its bytes. The workspace
    // test follows the look, so a document outside the workspace still gets the file in its own
    // folder.
    const std::string_view here = std::string_view(candidate).substr(0, folder);
    // Upwards only inside the workspace folder.
    if (!inside(root, here) || here == root) return {};
    const size_t slash = here.rfind('/');
    if (slash == std::string_view::npos || here == "/") return {};
    folder = slash == 0 ? 1 : slash;
  }
}

std::vector<std::string> workspace_sources(const std::string& folder) {
  constexpr size_t kMaxFiles = 10000;
  constexpr size_t kMaxEntries = 20000;
  std::vector<std::string> sources;
  if (folder.empty()) return sources;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  size_t entries = 0;
  // increment sets error anew before the loop tests it: a failed look at one entry does not end
  // the walk, but a failed step ends it with what was found so far.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (++entries > kMaxEntries) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory(error)) {
      // Must come before the next increment, which would otherwise go down into the folder. The
      // starting folder is not an entry, so a hidden workspace folder is still walked.
      if (!name.empty() && name[0] == '.') it.disable_recursion_pending();
      continue;
    }
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".kvx") != 0) continue;
    if (!it->is_regular_file(error)) continue;
    sources.push_back(path.lexically_normal().generic_string());
    if (sources.size() == kMaxFiles) break;
  }
  return sources;
}

bool synonym_file_present(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

#ifdef _WIN32
// Windows has no named pipes in its file system: what is not a regular file is a folder or
// a device, told apart before the file is opened.
bool read_whole_file(const std::string& path, size_t limit, std::string& text,
                     std::string& problem) {
  text.clear();
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A missing file passes this test, so that fopen gives the reason.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    problem = fs::is_directory(status) ? "cannot read: " + std::string(std::strerror(EISDIR))
                                       : "cannot read: not a regular file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    problem = "cannot open: " + std::string(std::strerror(errno));
    return false;
  }
  char block[64 * 1024];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    if (got > 0) text.append(block, got);
    if (text.size() > limit) {
      problem = "cannot read: larger than " + std::to_string(limit) + " bytes";
      ok = false;
      break;
    }
    // A short block means the end or an error, and only ferror tells which.
    if (got < sizeof block) {
      if (std::ferror(file)) {
        problem = "cannot read: " + std::string(std::strerror(errno));
        ok = false;
      }
      break;
    }
  }
  std::fclose(file);
  if (!ok) text.clear();
  return ok;
}
#else
bool read_whole_file(const std::string& path, size_t limit, std::string& text,
                     std::string& problem) {
  text.clear();
  // Opened without waiting, and read only when it is a regular file: opening a named pipe
  // for reading waits for a writer, and reading a device may never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open: " + std::string(std::strerror(errno));
    return false;
  }
  struct stat info {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read,
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    // The message is made before close, which may change errno.
    problem = "cannot read: " + std::string(std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = S_ISDIR(info.st_mode) ? "cannot read: " + std::string(std::strerror(EISDIR))
                                    : "cannot read: not a regular file";
    ::close(fd);
    return false;
  }
  char block[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = "cannot read: " + std::string(std::strerror(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(block, static_cast<size_t>(got));
    if (text.size() > limit) {
      problem = "cannot read: larger than " + std::to_string(limit) + " bytes";
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) text.clear();
  return ok;
}
#endif

std::string synonym_file_name(std::string_view path, std::string_view workspace_folder) {
  if (path.empty()) return std::string(kSynonymFileName);
  if (!workspace_folder.empty()) {
    const fs::path relative = fs::path(path).lexically_relative(fs::path(workspace_folder));
    // A first element ".." means the path lies outside: /up.syn seen from /w is ../up.syn and
    // keeps its full path, while /w/a/kalvo.syn becomes a/kalvo.syn. The result is empty when one
    // path is absolute and the other is not.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return std::string(path);
}

std::unique_ptr<SynonymState> read_synonym_state(const std::string& path,
                                                 const std::string* unsaved, std::string uri,
                                                 const Settings& settings, RecordFile& scratch,
                                                 std::string name) {
  auto state = std::make_unique<SynonymState>();
  state->path = path;
  state->uri = std::move(uri);
  state->file.source.name = !name.empty()  ? std::move(name)
                            : path.empty() ? std::string(kSynonymFileName)
                                           : path;
  // Points into the state itself, so the state must stay at its address; moving the unique_ptr is
  // fine.
  state->file.source.table = &state->table;
  state->table.count = 0;
  bool readable = true;
  if (!path.empty()) {
    // The pointer, not the text, tells that the file is open: an empty unsaved text still wins
    // over the disk.
    if (unsaved != nullptr) {
      state->text = *unsaved;
    } else {
      readable = read_whole_file(path, kMaxMessageBytes, state->text, state->problem);
    }
  }
  if (readable && !path.empty()) {
    state->lines = index_lines(state->text);
    (void)open_memory(scratch, state->text, path);
    const IoStatus status = check_synonym_file(scratch, state->table, state->file,
                                               settings.check.checks, state->report);
    (void)close_file(scratch);
    if (status != 0) state->problem = "cannot read: " + std::string(std::strerror(status));
    state->report.sort();
  }
  index_synonyms(state->table, state->index);
  // Made even when there is no file or it could not be read; the table then has a count of 0. The
  // key and the generation are left at their defaults here.
  state->checker = std::make_unique<InputChecker>(state->table, settings.check);
  state->settings = settings.check;
  return state;
}

}  // namespace kalvo::lsp
