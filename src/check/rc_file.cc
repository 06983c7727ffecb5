#include "check/rc_file.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdlib>
#endif

#include <filesystem>
#include <optional>
#include <system_error>

#include "check/sarif_location.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// `value`, a file name given in the rc file in `folder`, as the run names it.
void relative_to(std::string& value, std::string_view folder) {
  if (value.empty() || folder.empty() || value[0] == '/') return;
  if (value.size() > 1 && value[1] == ':') return;
  value = std::string(folder) + "/" + value;
}

#ifndef _WIN32
// A regular file (a symbolic link followed) or, with `any`, anything at all at `path`.
bool found_at(const std::string& path, bool any) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && (any || S_ISREG(status.st_mode));
}
#endif

}  // namespace

std::string find_rc_file(std::string_view name, std::string_view cwd) {
  std::error_code error;
#ifdef _WIN32
  fs::path file{std::string(name)};
  if (file.is_relative()) file = fs::path{std::string(cwd)} / file;
  // The folder as it is, symbolic links resolved, so that ".." goes where the file system
  // goes.
  fs::path folder = fs::weakly_canonical(file.parent_path(), error);
  if (error) return {};
  const fs::path real_cwd = fs::weakly_canonical(fs::path{std::string(cwd)}, error);
  for (;;) {
    const fs::path rc = folder / std::string(kRcName);
    if (fs::is_regular_file(rc, error)) {
      const std::string path = rc.generic_string();
      if (!real_cwd.empty()) {
        if (const std::optional<std::string> inside =
                path_inside(path, real_cwd.generic_string())) {
          return *inside;
        }
      }
      return path;
    }
    if (fs::exists(folder / ".git", error) || !folder.has_relative_path()) return {};
    folder = folder.parent_path();
  }
#else
  // The same walk on plain strings: every kalvo-check run makes it, a build runs one for
  // each source, and path objects cost a short run more than its checks. realpath resolves
  // a folder that is there (links, "." and ".."); weakly_canonical also one that is not.
  auto resolved = [&error](const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string result(real);
      std::free(real);
      return result;
    }
    return fs::weakly_canonical(fs::path{path}, error).generic_string();
  };
  // Without `cwd`, a relative name is taken from the process's current folder.
  std::string file = (!name.empty() && name[0] == '/') || cwd.empty()
                         ? std::string(name)
                         : std::string(cwd) + (cwd.ends_with('/') ? "" : "/") + std::string(name);
  const size_t last = file.rfind('/');
  if (last == std::string::npos) {
    file = ".";
  } else {
    file.resize(last == 0 ? 1 : last);
  }
  std::string folder = resolved(file);
  if (error || folder.empty() || folder[0] != '/') return {};
  const std::string real_cwd = resolved(std::string(cwd));
  for (;;) {
    const std::string base = folder == "/" ? std::string() : folder;
    const std::string rc = base + "/" + std::string(kRcName);
    if (found_at(rc, false)) {
      if (!real_cwd.empty()) {
        if (const std::optional<std::string> inside = path_inside(rc, real_cwd)) return *inside;
      }
      return rc;
    }
    if (found_at(base + "/.git", true) || base.empty()) return {};
    const size_t slash = folder.rfind('/');
    folder.resize(slash == 0 ? 1 : slash);
  }
#endif
}

std::string apply_rc_text(std::string_view text, std::string_view path, CheckOptions& options) {
  const std::optional<RcFault> fault = read_rc_text(text, path, options);
  if (!fault) return {};
  return std::string(path) + ":" + std::to_string(fault->line) + ": " + fault->what;
}

std::optional<RcFault> read_rc_text(std::string_view text, std::string_view path,
                                    CheckOptions& options) {
  const size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
  CheckOptions read = options;
  read.synonyms.clear();
  read.baseline.clear();
  read.sarif_base.clear();
  int64_t number = 0;
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    ++number;
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (std::string error = parse_rc_line(line, read); !error.empty()) {
      return RcFault{number, std::move(error)};
    }
  }
  // The names the file gives are relative to its folder; the others stay as they were.
  if (!read.synonyms.empty()) relative_to(read.synonyms, folder);
  if (!read.baseline.empty()) relative_to(read.baseline, folder);
  if (!read.sarif_base.empty()) relative_to(read.sarif_base, folder);
  if (read.synonyms.empty()) read.synonyms = options.synonyms;
  if (read.baseline.empty()) read.baseline = options.baseline;
  if (read.sarif_base.empty()) read.sarif_base = options.sarif_base;
  options = std::move(read);
  return std::nullopt;
}

}  // namespace kalvo
