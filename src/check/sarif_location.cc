#include "check/sarif_location.h"

#include <cstdio>
#include <filesystem>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

fs::path absolute_path(std::string_view name, std::string_view cwd) {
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

ArtifactUri artifact_uri(std::string_view name, std::string_view cwd, std::string_view base) {
  const fs::path path = absolute_path(name, cwd);
  const fs::path relative = path.lexically_relative(fs::path{std::string(base)});
  ArtifactUri result;
  const std::string text = relative.generic_string();
  if (relative.empty() || text == "." || text == ".." || text.rfind("../", 0) == 0) {
    result.uri = file_uri(path.generic_string());
    return result;
  }
  append_uri_path(result.uri, text, false);
  result.relative = true;
  return result;
}

}  // namespace kalvo
