/*
 * Converts between file URIs and path strings byte by byte, without looking at the disk. Decoding
 * gives an empty string for a URI it does not take as a local absolute path, so callers must test
 * for that; encoding has no failure case.
 */
#include "lsp/session/uri.h"

namespace kalvo::lsp {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the URI's letters are lowered, as the scheme is case-insensitive: "FILE:" matches too.
bool scheme_is_file(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size()) return false;
  for (size_t k = 0; k < kScheme.size(); ++k) {
    char c = uri[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[k]) return false;
  }
  return true;
}

}  // namespace

std::string path_of_uri(std::string_view uri) {
  if (!scheme_is_file(uri)) return {};
  std::string_view rest = uri.substr(5);
  // "file://host/path": only an empty host or localhost names this machine.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return {};
  // Cut before the escapes are decoded, so that an encoded %3F or %23 stays part of the file name.
  if (const size_t end = rest.find_first_of("?#"); end != std::string_view::npos) {
    rest = rest.substr(0, end);
  }
  std::string path;
  for (size_t k = 0; k < rest.size(); ++k) {
    // Two hex digits must follow: "%20" gives 2 * 16 + 0 = 32, a space. A percent sign without
    // them, as in "%zz" or a final "%4", is kept as it stands.
    if (rest[k] == '%' && k + 2 < rest.size() + 0 && hex_value(rest[k + 1]) >= 0 &&
        hex_value(rest[k + 2]) >= 0) {
      const int byte = hex_value(rest[k + 1]) * 16 + hex_value(rest[k + 2]);
      // A NUL cannot be in a path.
      if (byte == 0) return {};
      path += static_cast<char>(byte);
      k += 2;
    } else {
      path += rest[k];
    }
  }
#ifdef _WIN32
  // "/C:/dir" is "C:/dir".
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

std::string uri_of_path(std::string_view path) {
  std::string uri = "file://";
#ifdef _WIN32
  if (!path.empty() && path.front() != '/') uri += '/';
#endif
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : path) {
    // Unsigned, because a byte above 127 may be a negative char and would then index kDigits out
    // of range. 0xC3 gives digits 12 and 3, "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
#ifdef _WIN32
    if (c == '\\') {
      uri += '/';
      continue;
    }
#endif
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kDigits[byte >> 4];
      uri += kDigits[byte & 15];
    }
  }
  return uri;
}

}  // namespace kalvo::lsp
