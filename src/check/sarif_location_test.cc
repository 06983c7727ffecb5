#include "check/sarif_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kalvo {
namespace {

TEST(SarifLocation, FilesInsideTheBaseAreRelativeToIt) {
  struct Case {
    std::string_view name, cwd, base;
    std::string uri;
    bool relative;
  };
  const Case cases[] = {
      {"prog.kvx", "/src", "/src", "prog.kvx", true},
      {"./lib/../prog.kvx", "/src", "/src", "prog.kvx", true},
      {"lib/a b.kvx", "/src", "/src", "lib/a%20b.kvx", true},
      {"/src/lib/x.kvx", "/elsewhere", "/src", "lib/x.kvx", true},
      {"x.kvx", "/src/lib", "/src", "lib/x.kvx", true},
      // ':' would make the first part read as a scheme.
      {"c:x.kvx", "/src", "/src", "c%3Ax.kvx", true},
      // Outside the base: an absolute URI, which keeps ':' and encodes the rest.
      {"../other/x.kvx", "/src", "/src", "file:///other/x.kvx", false},
      {"/srcx/y.kvx", "/src", "/src", "file:///srcx/y.kvx", false},
      {"/a:b/100%.kvx", "/src", "/src", "file:///a:b/100%25.kvx", false},
      {"/src", "/src", "/src", "file:///src", false},
  };
  for (const Case& c : cases) {
    const ArtifactUri uri = artifact_uri(c.name, c.cwd, c.base);
    EXPECT_EQ(uri.uri, c.uri) << c.name;
    EXPECT_EQ(uri.relative, c.relative) << c.name;
  }
}

TEST(SarifLocation, DriveLettersMatchInEitherCase) {
  struct Case {
    std::string_view path, base;
    std::optional<std::string> inside;
  };
  const Case cases[] = {
      {"C:/src/sub/a.kvx", "C:/src", "sub/a.kvx"},
      {"z:/tmp/src/sub/a.kvx", "Z:/tmp/src", "sub/a.kvx"},
      {"Z:/tmp/src/a.kvx", "z:/tmp/src/", "a.kvx"},
      {"C:/a.kvx", "c:/", "a.kvx"},
      // Only the letter: the rest is compared as it is written.
      {"Z:/TMP/src/a.kvx", "z:/tmp/src", std::nullopt},
      {"D:/src/a.kvx", "C:/src", std::nullopt},
      {"C:/src", "C:/src", std::nullopt},
      {"C:/srcx/a.kvx", "C:/src", std::nullopt},
      {"/src/a.kvx", "C:/src", std::nullopt},
      {"//server/share/a.kvx", "//server/share", "a.kvx"},
      {"/src/a.kvx", "/", "src/a.kvx"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_inside(c.path, c.base), c.inside) << c.path;
}

// A base named through a symbolic link, and a file named by the folder the link leads to.
TEST(SarifLocation, ABaseThroughALinkHoldsTheFilesWhereItLeads) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "kalvo-sarif-link";
  fs::remove_all(folder);
  fs::create_directories(folder / "real" / "sub");
  fs::create_directory_symlink(folder / "real", folder / "link");
  const std::string real = (folder / "real").string();
  const std::string link = (folder / "link").string();
  EXPECT_FALSE(artifact_uri(real + "/sub/a.kvx", real, link).relative);
  const ArtifactUri uri = artifact_uri_through_links(real + "/sub/a.kvx", real, link);
  EXPECT_EQ(uri.uri, "sub/a.kvx");
  EXPECT_TRUE(uri.relative);
  EXPECT_EQ(artifact_uri_through_links("sub/a.kvx", link, real).uri, "sub/a.kvx");
  // Outside the base either way: the name as given, not where links lead.
  const ArtifactUri outside = artifact_uri_through_links(link + "/../x.kvx", real, link + "/sub");
  EXPECT_EQ(outside.uri, "file://" + (folder / "x.kvx").string());
  EXPECT_FALSE(outside.relative);
  fs::remove_all(folder);
}

TEST(SarifLocation, TheBaseFolderAsAnAbsoluteUri) {
  EXPECT_EQ(absolute_folder("", "/src"), "/src");
  EXPECT_EQ(absolute_folder("lib/", "/src"), "/src/lib");
  EXPECT_EQ(absolute_folder("../x/./y", "/src/lib"), "/src/x/y");
  EXPECT_EQ(absolute_folder("/", "/src"), "/");
  EXPECT_EQ(folder_uri("/src/my lib"), "file:///src/my%20lib/");
  EXPECT_EQ(folder_uri("/"), "file:///");
  // As Windows gives them.
  EXPECT_EQ(folder_uri("C:/src"), "file:///C:/src/");
  EXPECT_EQ(folder_uri("//server/share"), "file://server/share/");
}

}  // namespace
}  // namespace kalvo
