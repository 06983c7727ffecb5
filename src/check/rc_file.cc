#include "check/rc_file.h"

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

}  // namespace

std::string find_rc_file(std::string_view name, std::string_view cwd) {
  std::error_code error;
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
}

std::string apply_rc_text(std::string_view text, std::string_view path, CheckOptions& options) {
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
      return std::string(path) + ":" + std::to_string(number) + ": " + error;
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
  return {};
}

}  // namespace kalvo
