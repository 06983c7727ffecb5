#include "check/rc_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

TEST(RcFile, IsFoundAboveTheFileUpToTheRepositoryRoot) {
  const fs::path root =
      fs::canonical(fs::temp_directory_path()) / ("kalvo-rc-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "repo" / ".git");
  fs::create_directories(root / "repo" / "lib" / "deep");
  // Above the repository's root: never read for a file inside it.
  std::ofstream(root / ".kalvo-checkrc") << "-Wall\n";
  const std::string cwd = (root / "repo").string();
  EXPECT_EQ(find_rc_file("lib/deep/prog.kvx", cwd), "");
  std::ofstream(root / "repo" / ".kalvo-checkrc") << "-Wall\n";
  EXPECT_EQ(find_rc_file("lib/deep/prog.kvx", cwd), ".kalvo-checkrc");
  std::ofstream(root / "repo" / "lib" / ".kalvo-checkrc") << "-Wall\n";
  EXPECT_EQ(find_rc_file("lib/deep/prog.kvx", cwd), "lib/.kalvo-checkrc");
  // Through "..", and named by its absolute path where it lies outside the current folder.
  EXPECT_EQ(find_rc_file("../lib/deep/prog.kvx", (root / "repo" / "lib").string()),
            ".kalvo-checkrc");
  fs::create_directories(root / "other");
  EXPECT_EQ(find_rc_file((root / "repo" / "prog.kvx").string(), (root / "other").string()),
            (root / "repo" / ".kalvo-checkrc").string());
  // Outside the repository the search goes on to the file system's root.
  EXPECT_EQ(find_rc_file("other/prog.kvx", root.string()), ".kalvo-checkrc");
  // Without a current folder (the language server's documents), by its absolute path.
  EXPECT_EQ(find_rc_file((root / "repo" / "lib" / "deep" / "prog.kvx").string(), ""),
            (root / "repo" / "lib" / ".kalvo-checkrc").string());
  // Through a symbolic link, where the folder really is.
  fs::create_directory_symlink(root / "repo" / "lib" / "deep", root / "other" / "link");
  EXPECT_EQ(find_rc_file("link/prog.kvx", (root / "other").string()),
            (root / "repo" / "lib" / ".kalvo-checkrc").string());
  fs::remove_all(root);
}

TEST(RcFile, AppliesItsLinesWithFileNamesRelativeToItsFolder) {
  CheckOptions options;
  options.synonyms = "kept.syn";
  EXPECT_EQ(apply_rc_text("# the project's checks\n\n  -Winside-identifier  \r\n"
                          "--baseline=kalvo.baseline\n--sarif-base=/src\n",
                          "proj/.kalvo-checkrc", options),
            "");
  EXPECT_TRUE(options.settings.checks.has(Check::inside_identifier));
  EXPECT_EQ(options.baseline, "proj/kalvo.baseline");
  EXPECT_EQ(options.sarif_base, "/src");
  EXPECT_EQ(options.synonyms, "kept.syn");
  EXPECT_EQ(apply_rc_text("--synonyms=defs.syn", ".kalvo-checkrc", options), "");
  EXPECT_EQ(options.synonyms, "defs.syn");
  EXPECT_EQ(apply_rc_text("-Wall\n\n# fine so far\n-Wno-nothing\n", "p/.kalvo-checkrc", options),
            "p/.kalvo-checkrc:4: unknown check 'nothing'");
}

}  // namespace
}  // namespace kalvo
