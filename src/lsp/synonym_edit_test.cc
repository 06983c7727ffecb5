// Keystrokes in an open synonym file, where the server keeps what the edited entries cannot
// change: after each one, what it published equals what a server started afresh on the
// same texts publishes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/dispatcher.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {
namespace {

namespace fs = std::filesystem;

// A server in this process: the diagnostics last published on each URI.
class Server {
 public:
  explicit Server(const fs::path& root, bool all_checks = true)
      : session_(
            [this](std::string_view frame) {
              const Json message = Json::parse(frame.substr(frame.find("\r\n\r\n") + 4));
              if (message.value("method", "") == "textDocument/publishDiagnostics") {
                published[message["params"]["uri"]] = message["params"]["diagnostics"];
              } else if (message.contains("result")) {
                result = message["result"];
              }
              return true;
            },
            [](std::string_view) {}),
        handling_(session_) {
    Json params = {{"rootUri", "file://" + root.string()}, {"capabilities", Json::object()}};
    if (all_checks) params["initializationOptions"] = {{"kalvo", {{"checks", {"-Wall"}}}}};
    send({{"id", 1}, {"method", "initialize"}, {"params", params}});
    send({{"method", "initialized"}, {"params", Json::object()}});
  }

  // The answer to a textDocument/references at the start of `line`.
  Json references(const std::string& uri, int64_t line) {
    send({{"id", 2},
          {"method", "textDocument/references"},
          {"params",
           {{"textDocument", {{"uri", uri}}},
            {"position", {{"line", line}, {"character", 1}}},
            {"context", {{"includeDeclaration", false}}}}}});
    return result;
  }

  void send(Json message) {
    message["jsonrpc"] = "2.0";
    handling_.handle(message.dump());
  }
  void open(const std::string& uri, const std::string& language, const std::string& text) {
    send({{"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument",
             {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}}}});
  }
  Json diagnostics(const std::string& uri) const {
    const auto found = published.find(uri);
    return found == published.end() ? Json::array() : found->second;
  }

  std::map<std::string, Json> published;
  Json result;

 private:
  Session session_;
  MessageHandling handling_;
};

std::string lines_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(SynonymEdits, EachKeystrokePublishesWhatAFreshServerDoes) {
  const fs::path root =
      fs::temp_directory_path() / ("kalvo-synonym-edits-" + std::to_string(getpid()));
  fs::create_directories(root / "sub");
  // Entries that find their target in the workspace's files only where entries in front
  // of them inserted it (XYZ and Q1), an identity, one that finds nothing, and one that a
  // longer synonym pushes past column 255.
  // KLM finds its target in a file of its own too, so that whether it is used never rests on
  // the records where GH inserts it.
  const std::string start =
      "* the table\n/AB/XY/\n/XYZ/Q1/\n/CD/CD/\n/Q1/R/\n/NONE/N/\n/R/RR/\n/GH/KL/\n/KLM/P/\n";
  std::string table = start;
  const std::string wide = "      W = " + std::string(200, 'R') + "\n";
  std::ofstream(root / "one.kvx") << lines_of({"      A = ABZ + CD", "C     XYZ in a comment",
                                               "      B = 1;2 = AB", "*: XYZ Q1", "      H = GHM"});
  std::ofstream(root / "sub" / "two.kvx") << lines_of({"      C = ABZAB + R"}) << wide;
  std::ofstream(root / "sub" / "three.kvx") << lines_of({"      D = KLM", "*: ABZ"});
  const std::string open_text = lines_of({"      E = CD", "      F = CD + NONE"});
  const std::string syn = "file://" + (root / "kalvo.syn").string();
  const std::string kvx = "file://" + (root / "open.kvx").string();
  std::ofstream(root / "kalvo.syn") << table;

  Server server(root);
  server.open(syn, "kalvo-syn", table);
  server.open(kvx, "kvx", open_text);
  std::mt19937 random(7);
  const std::string typed = "XYZQ1RNKLM/";
  for (int version = 2; version < 202; ++version) {
    // A character typed into a definition line or taken out of it, mostly between its
    // second and third slash.
    std::vector<size_t> starts{0};
    for (size_t at = table.find('\n'); at + 1 < table.size(); at = table.find('\n', at + 1)) {
      starts.push_back(at + 1);
    }
    if (version % 25 == 0) {
      // The whole text at once, as an editor sends a reload.
      table = start;
      server.send({{"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", syn}, {"version", version}}},
                     {"contentChanges", Json::array({{{"text", table}}})}}}});
      continue;
    }
    const size_t pick = random() % 3;
    const size_t line = pick == 0 ? 1 : pick == 1 ? 7 : 1 + random() % (starts.size() - 1);
    const size_t begin = starts[line];
    const size_t end = table.find('\n', begin);
    size_t at = table.rfind('/', end - 1);
    if (at == std::string::npos || at <= begin || random() % 8 == 0) {
      at = begin + random() % (end - begin + 1);
    }
    const bool remove = random() % 2 == 0 && at > begin && table[at - 1] != '\n';
    const std::string text = remove ? "" : std::string(1, typed[random() % typed.size()]);
    if (remove) --at;
    const auto character = static_cast<int64_t>(at - begin);
    server.send(
        {{"method", "textDocument/didChange"},
         {"params",
          {{"textDocument", {{"uri", syn}, {"version", version}}},
           {"contentChanges",
            Json::array(
                {{{"range",
                   {{"start", {{"line", line}, {"character", character}}},
                    {"end", {{"line", line}, {"character", character + (remove ? 1 : 0)}}}}},
                  {"text", text}}})}}}});
    table.replace(at, remove ? 1 : 0, text);

    Server fresh(root);
    fresh.open(syn, "kalvo-syn", table);
    fresh.open(kvx, "kvx", open_text);
    ASSERT_EQ(server.diagnostics(syn), fresh.diagnostics(syn)) << table;
    ASSERT_EQ(server.diagnostics(kvx), fresh.diagnostics(kvx)) << table;
    if (version % 4 == 0) {
      // Found through the index of the workspace's files, as the edits left it, and by
      // reading every file.
      Server reading(root, false);
      reading.open(syn, "kalvo-syn", table);
      reading.open(kvx, "kvx", open_text);
      for (int64_t line = 1; line < 9; ++line) {
        ASSERT_EQ(server.references(syn, line), reading.references(syn, line)) << table;
      }
    }
  }
  fs::remove_all(root);
}

// An entry that an edit in front of it makes find its target where it found none, while it
// stays used elsewhere: its references are there at once, though nothing is read again
// for unused-synonym.
TEST(SynonymEdits, ReferencesFollowAnEditThatNeedsNoFileReadAgain) {
  const fs::path root =
      fs::temp_directory_path() / ("kalvo-synonym-references-" + std::to_string(getpid()));
  fs::create_directories(root);
  std::string table = "/GH/KQ/\n/KLM/P/\n";
  std::ofstream(root / "kalvo.syn") << table;
  std::ofstream(root / "one.kvx") << "      H = GHM\n";
  std::ofstream(root / "two.kvx") << "      D = KLM\n";
  const std::string syn = "file://" + (root / "kalvo.syn").string();
  Server server(root);
  server.open(syn, "kalvo-syn", table);
  EXPECT_EQ(server.references(syn, 1).size(), 1u);
  server.send({{"method", "textDocument/didChange"},
               {"params",
                {{"textDocument", {{"uri", syn}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"range",
                                                   {{"start", {{"line", 0}, {"character", 5}}},
                                                    {"end", {{"line", 0}, {"character", 6}}}}},
                                                  {"text", "L"}}})}}}});
  const Json found = server.references(syn, 1);
  ASSERT_EQ(found.size(), 2u) << found;
  EXPECT_EQ(found[0]["uri"], "file://" + (root / "one.kvx").string());
  EXPECT_EQ(found[0]["range"]["start"]["character"], 10);
  fs::remove_all(root);
}

// A file of the workspace that is a link to an open document is that document: its
// unsaved text counts, not what the disk holds.
TEST(SynonymEdits, AnOpenDocumentReachedThroughALinkIsItsUnsavedText) {
  const fs::path base =
      fs::temp_directory_path() / ("kalvo-linked-document-" + std::to_string(getpid()));
  const fs::path root = base / "work";
  fs::create_directories(root);
  fs::create_directories(base / "elsewhere");
  const std::string table = "/AB/XY/\n/CD/EF/\n";
  std::ofstream(root / "kalvo.syn") << table;
  std::ofstream(base / "elsewhere" / "real.kvx") << "      A = AB\n";
  fs::create_symlink(base / "elsewhere" / "real.kvx", root / "link.kvx");
  const std::string syn = "file://" + (root / "kalvo.syn").string();
  Server server(root);
  server.open(syn, "kalvo-syn", table);
  server.open("file://" + (base / "elsewhere" / "real.kvx").string(), "kvx", "      A = CD\n");
  const Json diagnostics = server.diagnostics(syn);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics;
  EXPECT_EQ(diagnostics[0]["message"], "synonym 'AB' replaces nothing in the checked files");
  EXPECT_EQ(server.references(syn, 0), Json::array());
  const Json cd = server.references(syn, 1);
  ASSERT_EQ(cd.size(), 1u) << cd;
  EXPECT_EQ(cd[0]["uri"], "file://" + (root / "link.kvx").string());
  // An edit of the document is an edit of the file the link names.
  server.send(
      {{"method", "textDocument/didChange"},
       {"params",
        {{"textDocument",
          {{"uri", "file://" + (base / "elsewhere" / "real.kvx").string()}, {"version", 2}}},
         {"contentChanges", Json::array({{{"text", "      A = AB\n"}}})}}}});
  ASSERT_EQ(server.diagnostics(syn).size(), 1u);
  EXPECT_EQ(server.diagnostics(syn)[0]["message"],
            "synonym 'CD' replaces nothing in the checked files");
  fs::remove_all(base);
}

}  // namespace
}  // namespace kalvo::lsp
