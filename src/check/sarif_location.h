// Where a SARIF log says a file is: relative to a base folder, the log's %SRCROOT%, when
// the file lies inside it, so that the log holds the same locations wherever the sources
// are checked out; else by its absolute file URI.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvo {

struct ArtifactUri {
  std::string uri;
  // True: `uri` is relative to the base folder; false: it is an absolute file URI.
  bool relative = false;
};

// `folder` (absolute, or relative to `cwd`) as an absolute folder with '/' between its
// parts, "." and ".." taken out, without a trailing '/'.
std::string absolute_folder(std::string_view folder, std::string_view cwd);

// The absolute folder as a file URI that ends in '/'.
std::string folder_uri(std::string_view folder);

// The part of the absolute `path` below the absolute folder `base` ("lib/x.kvx"), or none
// where `path` is not inside it; drive letters match in either case.
std::optional<std::string> path_inside(std::string_view path, std::string_view base);

// The file `name` (absolute, or relative to `cwd`) against the absolute folder `base`.
ArtifactUri artifact_uri(std::string_view name, std::string_view cwd, std::string_view base);

// The same, but a file that is not inside `base` by its name is compared once more with
// the symbolic links in both resolved, so that a base named through a link still holds the
// files in the folder it leads to. Reads the file system.
ArtifactUri artifact_uri_through_links(std::string_view name, std::string_view cwd,
                                       std::string_view base);

}  // namespace kalvo
