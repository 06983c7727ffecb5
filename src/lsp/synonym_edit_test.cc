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
  explicit Server(const fs::path& root)
      : session_(
            [this](std::string_view frame) {
              const Json message = Json::parse(frame.substr(frame.find("\r\n\r\n") + 4));
              if (message.value("method", "") == "textDocument/publishDiagnostics") {
                published[message["params"]["uri"]] = message["params"]["diagnostics"];
              }
              return true;
            },
            [](std::string_view) {}),
        handling_(session_) {
    send({{"id", 1},
          {"method", "initialize"},
          {"params",
           {{"rootUri", "file://" + root.string()},
            {"capabilities", Json::object()},
            {"initializationOptions", {{"kalvo", {{"checks", {"-Wall"}}}}}}}}});
    send({{"method", "initialized"}, {"params", Json::object()}});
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
  const std::string start = "* the table\n/AB/XY/\n/XYZ/Q1/\n/CD/CD/\n/Q1/R/\n/NONE/N/\n/R/RR/\n";
  std::string table = start;
  const std::string wide = "      W = " + std::string(200, 'R') + "\n";
  std::ofstream(root / "one.kvx") << lines_of(
      {"      A = ABZ + CD", "C     XYZ in a comment", "      B = 1;2 = AB", "*: XYZ Q1"});
  std::ofstream(root / "sub" / "two.kvx") << lines_of({"      C = ABZAB + R"}) << wide;
  std::ofstream(root / "sub" / "three.kvx") << lines_of({"      D = 1", "*: ABZ"});
  const std::string open_text = lines_of({"      E = CD", "      F = CD + NON"});
  const std::string syn = "file://" + (root / "kalvo.syn").string();
  const std::string kvx = "file://" + (root / "open.kvx").string();
  std::ofstream(root / "kalvo.syn") << table;

  Server server(root);
  server.open(syn, "kalvo-syn", table);
  server.open(kvx, "kvx", open_text);
  std::mt19937 random(7);
  const std::string typed = "XYZQ1RN/";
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
    const size_t line = random() % 3 == 0 ? 1 : 1 + random() % (starts.size() - 1);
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
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kalvo::lsp
