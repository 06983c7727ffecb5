#include "check/sarif_location.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The drive letter that `path` begins with ("C:..."), or 0.
char drive_of(std::string_view path) {
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':' ? path[0] : 0;
}

bool same_drive(char a, char b) { return (a | 0x20) == (b | 0x20); }

fs::path absolute_path(std::string_view name, std::string_view cwd) {
  // "c:x.kvx" on the current folder's drive, however the letter is written, is x.kvx in
  // the current folder. Windows alone reads it so; elsewhere it is a plain name.
#ifdef _WIN32
  const char drive = drive_of(name);
  if (drive != 0 && drive_of(cwd) != 0 && same_drive(drive, cwd[0]) &&
      (name.size() == 2 || (name[2] != '/' && name[2] != '\\'))) {
    name.remove_prefix(2);
  }
#endif
  const fs::path path{std::string(name)};
  if (path.is_absolute()) return path.lexically_normal();
  return (fs::path{std::string(cwd)} / path).lexically_normal();
}

std::string without_trailing_slash(std::string text) {
  while (text.size() > 1 && text.back() == '/' && text[text.size() - 2] != ':') text.pop_back();
  return text;
}

// Unreserved characters and '/' as they are, every other byte percent-encoded; ':' stays
// where it may (in an absolute path, for a drive letter), as a relative reference would
// read the part in front of it as a scheme.
void append_uri_path(std::string& out, std::string_view path, bool keep_colon) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/' || (c == ':' && keep_colon)) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
}

std::string file_uri(const std::string& path) {
  // /usr/src as file:///usr/src, C:/src as file:///C:/src, //server/share as
  // file://server/share.
  std::string out = "file:";
  if (path.rfind("//", 0) != 0) out += path.rfind('/', 0) == 0 ? "//" : "///";
  append_uri_path(out, path, true);
  return out;
}

}  // namespace

std::string absolute_folder(std::string_view folder, std::string_view cwd) {
  return without_trailing_slash(absolute_path(folder, cwd).generic_string());
}

std::string folder_uri(std::string_view folder) {
  std::string uri = file_uri(std::string(folder));
  if (uri.back() != '/') uri += '/';
  return uri;
}

std::optional<std::string> path_inside(std::string_view path, std::string_view base) {
  // Drive letters are written in either case ("cd /d c:\\src" makes the current folder
  // lowercase); the rest of the path is compared byte by byte.
  const char path_drive = drive_of(path);
  const char base_drive = drive_of(base);
  if ((path_drive != 0) != (base_drive != 0)) return std::nullopt;
  if (path_drive != 0) {
    if (!same_drive(path_drive, base_drive)) return std::nullopt;
    path.remove_prefix(2);
    base.remove_prefix(2);
  }
  if (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != '/') {
    return std::nullopt;
  }
  return std::string(path.substr(base.size() + 1));
}

ArtifactUri artifact_uri(std::string_view name, std::string_view cwd, std::string_view base) {
  const std::string path = absolute_path(name, cwd).generic_string();
  ArtifactUri result;
  const std::optional<std::string> inside = path_inside(path, absolute_folder(base, cwd));
  if (!inside) {
    result.uri = file_uri(path);
    return result;
  }
  append_uri_path(result.uri, *inside, false);
  result.relative = true;
  return result;
}

ArtifactUri artifact_uri_through_links(std::string_view name, std::string_view cwd,
                                       std::string_view base) {
  ArtifactUri uri = artifact_uri(name, cwd, base);
  if (uri.relative) return uri;
  // The file may still lie inside the base where a symbolic link leads: compare the
  // folders that both resolve to. A file outside keeps the URI of the name given.
  std::error_code error;
  const fs::path real_base = fs::weakly_canonical(fs::path{std::string(base)}, error);
  if (error) return uri;
  const fs::path real_file = fs::weakly_canonical(absolute_path(name, cwd), error);
  if (error) return uri;
  const std::string real_base_text = real_base.generic_string();
  ArtifactUri real = artifact_uri(real_file.generic_string(), real_base_text, real_base_text);
  return real.relative ? real : uri;
}

}  // namespace kalvo
