/*
 * Builds a pair of paths for each table row in a fresh directory, opens both and checks that
 * same_file gives the expected answer in either argument order. Rows that reach one file by two
 * paths expect true; a copy with equal bytes expects false. A second test covers files that are
 * not open.
 */
#include "io/same_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace kalvo {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* what;
  // Makes `second` in `dir`, beside the file `dir/first`.
  std::function<void(const fs::path& dir)> make_second;
  bool same;
};

TEST(SameFile, ComparesIdentitiesNotNames) {
  const fs::path dir =
      fs::temp_directory_path() / ("kalvo-same-file-" + std::to_string(::getpid()));
  const Case cases[] = {
      {"a path through sub/..", [](const fs::path&) {}, true},
      {"a symbolic link", [](const fs::path& d) { fs::create_symlink("first", d / "second"); },
       true},
      {"a hard link", [](const fs::path& d) { fs::create_hard_link(d / "first", d / "second"); },
       true},
      {"a link to a link",
       [](const fs::path& d) {
         // A relative link target is resolved from the link's own directory, so this one leads to
         // dir/first.
         fs::create_symlink("first", d / "between");
         fs::create_symlink("between", d / "second");
       },
       true},
      {"a copy", [](const fs::path& d) { fs::copy_file(d / "first", d / "second"); }, false},
      {"a link to another file",
       [](const fs::path& d) {
         std::ofstream(d / "other") << "other\n";
         fs::create_symlink("other", d / "second");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "first") << "text\n";
    c.make_second(dir);
    // symlink_status looks at the link itself, not its target. The row that makes no second falls
    // back to sub/../first, which resolves only because sub was created above.
    const fs::path second =
        fs::exists(fs::symlink_status(dir / "second")) ? dir / "second" : dir / "sub/../first";
    auto a = std::make_unique<RecordFile>();
    auto b = std::make_unique<RecordFile>();
    ASSERT_EQ(open_existing(*a, (dir / "first").string()), 0);
    ASSERT_EQ(open_or_create(*b, second.string()), 0);
    EXPECT_EQ(same_file(*a, *b), c.same);
    EXPECT_EQ(same_file(*b, *a), c.same);
    close_file(*a);
    close_file(*b);
  }
  fs::remove_all(dir);
}

TEST(SameFile, AFileNotOpenIsNoFile) {
  auto open = std::make_unique<RecordFile>();
  auto closed = std::make_unique<RecordFile>();
  ASSERT_EQ(open_existing(*open, "/proc/self/exe"), 0);
  EXPECT_FALSE(same_file(*open, *closed));
  // Even one object compared with itself gives false while its descriptor is -1.
  EXPECT_FALSE(same_file(*closed, *closed));
  close_file(*open);
}

}  // namespace
}  // namespace kalvo
