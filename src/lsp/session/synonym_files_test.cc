/*
 * Tests the choice of a synonym file, its cache by folder, the reading of whole files and the
 * conversion between file URIs and paths. The search tests pass an exists callback that answers
 * from memory and counts or records its calls, so they check how often the search looks as well as
 * what it finds. Only the reading test touches the disk, in a temporary folder of its own.
 */
#include "lsp/session/synonym_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/session/synonym_lookup.h"
#include "lsp/session/uri.h"

namespace kalvo::lsp {
namespace {

TEST(SynonymFileFor, TheSettingElseBesideTheDocumentElseAboveItInsideTheWorkspace) {
  // The files above a workspace are bait. A search that climbed too far would find /w/kalvo.syn
  // for the workspace /w/d, or /kalvo.syn for a document under /elsewhere, where the expected
  // answer is empty.
  const std::set<std::string> files = {"/w/kalvo.syn", "/w/a/kalvo.syn", "/kalvo.syn",
                                       "/other/kalvo.syn"};
  const auto exists = [&](const std::string& path) { return files.count(path) != 0; };
  struct Case {
    const char* document;
    const char* workspace;
    const char* setting;
    const char* expected;
  };
  const Case cases[] = {
      {"/w/a/prog.kvx", "/w", "", "/w/a/kalvo.syn"},
      {"/w/a/b/c/prog.kvx", "/w", "", "/w/a/kalvo.syn"},
      {"/w/d/prog.kvx", "/w", "", "/w/kalvo.syn"},
      {"/w/d/prog.kvx", "/w/", "", "/w/kalvo.syn"},
      // Never above the workspace folder, nor above the document outside it.
      {"/w/d/prog.kvx", "/w/d", "", ""},
      {"/elsewhere/x/prog.kvx", "/w", "", ""},
      {"/other/prog.kvx", "/w", "", "/other/kalvo.syn"},
      {"/elsewhere/prog.kvx", "", "", ""},
      // The setting, even for a file that is not there.
      {"/w/a/prog.kvx", "/w", "syn/named.syn", "/w/syn/named.syn"},
      {"/w/a/prog.kvx", "/w", "../up.syn", "/up.syn"},
      {"/w/a/prog.kvx", "/w", "/abs/x.syn", "/abs/x.syn"},
      {"/w/a/prog.kvx", "", "named.syn", "/w/a/named.syn"},
      {"", "/w", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(synonym_file_for(c.document, c.workspace, c.setting, exists), c.expected)
        << c.document << " in " << c.workspace << " with '" << c.setting << "'";
  }
}

TEST(SynonymFileLookup, LooksOncePerFolderUntilCleared) {
  std::set<std::string> files = {"/w/kalvo.syn"};
  std::vector<std::string> looked;
  const auto exists = [&](const std::string& path) {
    looked.push_back(path);
    return files.count(path) != 0;
  };
  SynonymFileLookup lookup;
  EXPECT_EQ(lookup.find("/w/a/b/one.kvx", "/w", "", exists), "/w/kalvo.syn");
  EXPECT_EQ(lookup.find("/w/a/b/two.kvx", "/w", "", exists), "/w/kalvo.syn");
  // These three looks all belong to the first find. The second document shares the folder /w/a/b,
  // so its answer comes from the cache and adds nothing to the list.
  EXPECT_EQ(looked,
            (std::vector<std::string>{"/w/a/b/kalvo.syn", "/w/a/kalvo.syn", "/w/kalvo.syn"}));
  // A file that came stays unseen until the answers are cleared.
  files.insert("/w/a/kalvo.syn");
  EXPECT_EQ(lookup.find("/w/a/b/one.kvx", "/w", "", exists), "/w/kalvo.syn");
  lookup.clear();
  EXPECT_EQ(lookup.find("/w/a/b/one.kvx", "/w", "", exists), "/w/a/kalvo.syn");
  // The setting is no search.
  looked.clear();
  // The folder /w/a/b has a cached answer at this point, so getting /w/x.syn shows that a setting
  // goes past the cache as well as past the search.
  EXPECT_EQ(lookup.find("/w/a/b/one.kvx", "/w", "x.syn", exists), "/w/x.syn");
  EXPECT_TRUE(looked.empty());
}

TEST(SynonymFileFor, ADeepPathLooksOnceAFolder) {
  std::string document = "/w";
  for (int k = 0; k < 8000; ++k) document += "/d";
  document += "/prog.kvx";
  size_t looks = 0;
  const auto exists = [&](const std::string& path) {
    ++looks;
    return path == "/w/kalvo.syn";
  };
  EXPECT_EQ(synonym_file_for(document, "/w", "", exists), "/w/kalvo.syn");
  // One look for each of the 8000 folders named d, and one for /w, where the file is.
  EXPECT_EQ(looks, 8001u);
  looks = 0;
  // With /w/d as the workspace folder the search stops at the first d, one folder short of /w, so
  // the file there is not found and the count is one lower.
  EXPECT_EQ(synonym_file_for(document, "/w/d", "", exists), "");
  EXPECT_EQ(looks, 8000u);
}

#ifndef _WIN32
// Only a regular file is read, and nothing is opened to wait on: a named pipe without a
// writer would block an open for reading for good.
TEST(ReadWholeFile, ReadsARegularFileAndNeverWaitsOnAnythingElse) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder; what an
  // earlier run with the same id left is removed first.
  const fs::path folder =
      fs::temp_directory_path() / ("kalvo-read-whole-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "folder");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(folder / "regular", std::ios::binary) << "/N/1/\n";
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
  const struct {
    const char* name;
    bool read;
    // The expected text where read is true, else the expected problem.
    std::string text_or_problem;
  } cases[] = {
      {"regular", true, "/N/1/\n"},
      {"pipe", false, "cannot read: not a regular file"},
      {"folder", false, "cannot read: Is a directory"},
      {"missing", false, "cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    // Starts filled, to show that a success replaces the old text and does not append to it, and
    // that a failure leaves it empty.
    std::string text = "old";
    std::string problem;
    EXPECT_EQ(read_whole_file((folder / c.name).string(), 100, text, problem), c.read) << c.name;
    EXPECT_EQ(c.read ? text : problem, c.text_or_problem) << c.name;
    if (!c.read) {
      EXPECT_EQ(text, "") << c.name;
    }
  }
  std::string text;
  std::string problem;
  // The file holds 6 bytes, so a limit of 3 refuses it whole and does not return a cut text.
  EXPECT_FALSE(read_whole_file((folder / "regular").string(), 3, text, problem));
  EXPECT_EQ(problem, "cannot read: larger than 3 bytes");
  fs::remove_all(folder);
}
#endif

TEST(Uri, FileUrisAndPaths) {
  struct Case {
    const char* uri;
    const char* path;
  };
  const Case cases[] = {
      {"file:///w/a%20b/prog.kvx", "/w/a b/prog.kvx"},
      {"file://localhost/w/x.kvx", "/w/x.kvx"},
      {"FILE:///w/x.kvx", "/w/x.kvx"},
      {"file:///w/%C3%A9.kvx", "/w/\xc3\xa9.kvx"},
      {"file:///w/x.kvx?query#part", "/w/x.kvx"},
      {"file://otherhost/w/x.kvx", ""},
      {"untitled:Untitled-1", ""},
      {"file:///w/%00x", ""},
      {"file:relative", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(path_of_uri(c.uri), c.path) << c.uri;
  // The percent sign is itself encoded, as %25. Left plain, it could be taken for the start of an
  // escape on the way back, and the round trip below would not hold for every name.
  EXPECT_EQ(uri_of_path("/w/a b/\xc3\xa9%.kvx"), "file:///w/a%20b/%C3%A9%25.kvx");
  EXPECT_EQ(path_of_uri(uri_of_path("/w/a b/\xc3\xa9%.kvx")), "/w/a b/\xc3\xa9%.kvx");
}

}  // namespace
}  // namespace kalvo::lsp
