// file: URIs and the paths they name.
#pragma once

#include <string>
#include <string_view>

namespace kalvo::lsp {

// The path of a file: URI ("file:///a%20b/x.kvx" is "/a b/x.kvx"); empty for any other.
std::string path_of_uri(std::string_view uri);

// The file: URI of an absolute path, with every byte outside the unreserved ones and "/"
// percent-encoded.
std::string uri_of_path(std::string_view path);

}  // namespace kalvo::lsp
