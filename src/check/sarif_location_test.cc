#include "check/sarif_location.h"

#include <gtest/gtest.h>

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
