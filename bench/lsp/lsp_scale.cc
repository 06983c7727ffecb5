// kalvo-lsp at the size of real workspaces: the built server as a child over pipes, with
// one workload a run.
//
//   lsp_scale KALVO_LSP open-many        1,000 documents of 100 lines over 70 folders: each
//                                        didOpen to its publish; then one didClose and one
//                                        didChangeWatchedFiles with the 1,000 open
//   lsp_scale KALVO_LSP multi-change     1,000 changes in one didChange (10 lines apart, as
//                                        multi-cursor typing sends them) on 10,000 lines
//   lsp_scale KALVO_LSP wall-keystroke   -Wall, 2,000 workspace files of 300 lines: a keystroke
//                                        in the open kalvo.syn to its publish; references
//   lsp_scale KALVO_LSP memory           1,000,000 lines with a finding each: open, the
//                                        publish's size, the peak memory, memory after didClose
//   lsp_scale KALVO_LSP feature-after-edit  10,000 lines: a hover right after each edit
//
// A request of a method the server does not know is answered at once, after everything
// before it: it marks where the work of a notification without a publish ends.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp_child.h"
#include "workload.h"

namespace {

using namespace kalvo::bench;
namespace fs = std::filesystem;

// Raised before each use, so the first id is 101, clear of the 1 that initialize() takes. Each
// request needs its own id, since wait_for_answer() finds the answer by that alone.
int64_t next_id = 100;

// Publishes that arrive before the answer are read and dropped here, so a caller that needs one
// must wait for it before the barrier.
double barrier(Server& server) {
  const auto start = Clock::now();
  const int64_t id = ++next_id;
  server.send({{"jsonrpc", "2.0"}, {"id", id}, {"method", "kalvo/benchBarrier"}});
  server.wait_for_answer(id);
  return milliseconds(Clock::now() - start);
}

// Stops at the end of `lines`, so a range that runs past it gives a shorter text, and one that
// starts past it an empty text.
std::string joined(const std::vector<std::string>& lines, size_t first, size_t count) {
  std::string text;
  for (size_t k = first; k < first + count && k < lines.size(); ++k) text += lines[k] + "\n";
  return text;
}

// The process id keeps runs at the same time apart. The caller removes the folder, after finish(),
// so that the server is gone before its workspace is.
fs::path make_folder() {
  const fs::path folder =
      fs::temp_directory_path() / ("kalvo-lsp-scale-" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

Json insert_at(int32_t line, int32_t character, const std::string& text, int32_t removed = 0) {
  return {{"range",
           {{"start", {{"line", line}, {"character", character}}},
            {"end", {{"line", line}, {"character", character + removed}}}}},
          {"text", text}};
}

// The version must rise with each change to a document, because the wait for its publish tells old
// from new by the version.
Json did_change(const std::string& uri, int64_t version, Json changes) {
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", version}}},
                       {"contentChanges", std::move(changes)}});
}

int open_many(const char* binary) {
  const Workload workload = make_workload(Shape::typical, 100000, 1);
  const fs::path root = make_folder();
  // 70 folders: 7 at the top, each with a chain of 9 below it, up to depth 10; kalvo.syn at
  // the top and in every 7th folder.
  std::vector<fs::path> folders;
  for (int top = 0; top < 7; ++top) {
    fs::path folder = root / ("part" + std::to_string(top));
    for (int depth = 0; depth < 10; ++depth) {
      // The path is stored before it grows, so depth 0 is part0 itself and depth 9 ends in level8.
      // Folder 10 is then part1.
      folders.push_back(folder);
      folder /= "level" + std::to_string(depth);
    }
  }
  const std::string table = synonym_file(workload.synonyms, 100);
  std::ofstream(root / "kalvo.syn", std::ios::binary) << table;
  for (size_t k = 0; k < folders.size(); ++k) {
    fs::create_directories(folders[k]);
    // This picks folders 3, 10, 17 and so on to 66, ten tables besides the one at the root.
    if (k % 7 == 3) std::ofstream(folders[k] / "kalvo.syn", std::ios::binary) << table;
  }
  Server server(binary);
  server.initialize("file://" + root.string());
  std::vector<double> opens;
  std::vector<std::string> uris;
  for (int k = 0; k < 1000; ++k) {
    const fs::path path =
        folders[static_cast<size_t>(k) % folders.size()] / ("prog" + std::to_string(k) + ".kvx");
    const std::string text = joined(workload.lines, static_cast<size_t>(k) * 100, 100);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the clock starts and before the server hears of it.
    std::ofstream(path, std::ios::binary) << text;
    uris.push_back("file://" + path.string());
    const auto start = Clock::now();
    server.send(did_open(uris.back(), 1, text));
    // All the documents are opened as version 1, so only the uri tells this publish from that of
    // another document.
    server.wait_for_diagnostics(1, uris.back());
    opens.push_back(milliseconds(Clock::now() - start));
  }
  // Work still left over from the last open is finished here, so that it isn't charged to the
  // first didClose.
  barrier(server);
  std::vector<double> closes;
  std::vector<double> watched;
  for (int round = 0; round < 10; ++round) {
    const auto start = Clock::now();
    server.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uris[0]}}}}));
    barrier(server);
    closes.push_back(milliseconds(Clock::now() - start));
    // Puts the document back, so that each round closes one of 1,000 and the watched-files notice
    // also meets 1,000 open. The publish is awaited before the next clock starts.
    server.send(did_open(uris[0], 1, joined(workload.lines, 0, 100)));
    server.wait_for_diagnostics(1, uris[0]);
    const auto changed = Clock::now();
    // Type 2 means changed. Only the notice is sent; the file on disk stays as it was.
    server.send(notification("workspace/didChangeWatchedFiles",
                             {{"changes", Json::array({{{"uri", uris[500]}, {"type", 2}}})}}));
    barrier(server);
    watched.push_back(milliseconds(Clock::now() - changed));
  }
  const int status = server.finish();
  fs::remove_all(root);
  // The last 50 opens are those made with 950 to 999 documents already open; set against opens[0],
  // they show what the number of open documents costs.
  std::vector<double> last(opens.end() - 50, opens.end());
  const Summary tail = summarise(last);
  std::printf("open-many: 1,000 documents of 100 lines over 70 folders (depth 1 to 10)\n");
  std::printf("  1st open %.2f ms; last 50 opens: median %.2f ms (10th %.2f, 90th %.2f)\n",
              opens[0], tail.median, tail.p10, tail.p90);
  std::printf("  didClose with 1,000 open: median %.2f ms; didChangeWatchedFiles: median %.2f ms\n",
              summarise(closes).median, summarise(watched).median);
  return status;
}

int multi_change(const char* binary) {
  const Workload workload = make_workload(Shape::typical, 10000, 1);
  const fs::path root = make_folder();
  std::ofstream(root / "kalvo.syn", std::ios::binary) << synonym_file(workload.synonyms, 100);
  Server server(binary);
  server.initialize("file://" + root.string());
  const std::string uri = "file://" + (root / "prog.kvx").string();
  server.send(did_open(uri, 1, joined(workload.lines, 0, 10000)));
  server.wait_for_diagnostics(1, uri);
  int64_t version = 1;
  std::vector<double> times;
  for (int round = 0; round < 20; ++round) {
    // The second pass takes out the blanks of the first, so each round starts from the same text.
    for (const bool insert : {true, false}) {
      // From the last line up, as an editor sends the edits of several cursors.
      Json changes = Json::array();
      // The round shifts the lines touched: round 3 edits 9993, 9983 and so on down to 3. The
      // highest line is 999 * 10 + 9 = 9999, the last of the document.
      for (int32_t k = 999; k >= 0; --k) {
        changes.push_back(insert ? insert_at(k * 10 + round % 10, 0, " ")
                                 : insert_at(k * 10 + round % 10, 0, "", 1));
      }
      // Built and serialised before the clock starts, so the time covers the sending, the server's
      // work and the reading of its publish.
      const std::string body = did_change(uri, ++version, std::move(changes)).dump();
      const auto start = Clock::now();
      server.send_body(body);
      server.wait_for_diagnostics(version, uri);
      times.push_back(milliseconds(Clock::now() - start));
    }
  }
  const int status = server.finish();
  fs::remove_all(root);
  const Summary s = summarise(times);
  std::printf("multi-change: 1,000 changes in one didChange on 10,000 lines\n");
  std::printf("  median %.2f ms (10th %.2f, 90th %.2f) of %zu\n", s.median, s.p10, s.p90,
              times.size());
  return status;
}

int wall_keystroke(const char* binary) {
  const Workload workload = make_workload(Shape::typical, 30000, 1);
  const fs::path root = make_folder();
  const std::string table = synonym_file(workload.synonyms, 100);
  std::ofstream(root / "kalvo.syn", std::ios::binary) << table;
  Rng rng(3);
  for (int k = 0; k < 2000; ++k) {
    const fs::path folder = root / ("part" + std::to_string(k % 20));
    fs::create_directories(folder);
    // A start below 29,700 leaves 300 lines in the 30,000, so joined() does not cut a file short.
    const size_t first = static_cast<size_t>(rng.below(29700));
    std::ofstream(folder / ("prog" + std::to_string(k) + ".kvx"), std::ios::binary)
        << joined(workload.lines, first, 300);
  }
  Server server(binary);
  // The options must go in with initialize, so that -Wall holds before the first document is
  // opened.
  server.initialize("file://" + root.string(), {{"kalvo", {{"checks", {"-Wall"}}}}});
  const std::string syn = "file://" + (root / "kalvo.syn").string();
  const std::string kvx = "file://" + (root / "part0" / "prog0.kvx").string();
  auto start = Clock::now();
  // Written out by hand because did_open() always sends the language id kvx.
  server.send(notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", syn}, {"languageId", "kalvo-syn"}, {"version", 1}, {"text", table}}}}));
  barrier(server);
  const double first_open = milliseconds(Clock::now() - start);
  start = Clock::now();
  // The text is read back from disk, as the random start of prog0 was not kept. The clock is
  // already running, so kvx_open includes this read.
  std::ifstream in(root / "part0" / "prog0.kvx", std::ios::binary);
  const std::string kvx_text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  server.send(did_open(kvx, 1, kvx_text));
  server.wait_for_diagnostics(1, kvx);
  barrier(server);
  const double kvx_open = milliseconds(Clock::now() - start);
  // Keystrokes in the synonym of a definition line: a character put behind its last
  // slash's left, then taken out again.
  std::vector<double> times;
  int64_t version = 1;
  std::vector<std::string> lines;
  // The table must end with LF. Without it find() would give npos, and npos + 1 is 0, so the loop
  // would start over.
  for (size_t at = 0; at < table.size();) {
    const size_t end = table.find('\n', at);
    lines.push_back(table.substr(at, end - at));
    at = end + 1;
  }
  for (int k = 0; k < 20; ++k) {
    const int32_t line = rng.below(static_cast<int32_t>(lines.size()));
    // The column of the last character, so the Q lands in front of it: a line of 12 characters
    // gives 11. The line must not be empty, as the size would wrap.
    const auto character = static_cast<int32_t>(lines[static_cast<size_t>(line)].size() - 1);
    for (const bool insert : {true, false}) {
      // The removal names the column where the Q was put, which restores the table after each
      // pair.
      const Json change =
          insert ? insert_at(line, character, "Q") : insert_at(line, character, "", 1);
      start = Clock::now();
      // A synonym file without findings is published nothing: the barrier marks the end.
      server.send(did_change(syn, ++version, Json::array({change})));
      barrier(server);
      times.push_back(milliseconds(Clock::now() - start));
    }
  }
  std::vector<double> references;
  for (int k = 0; k < 5; ++k) {
    start = Clock::now();
    const int64_t id = ++next_id;
    server.send({{"jsonrpc", "2.0"},
                 {"id", id},
                 {"method", "textDocument/references"},
                 {"params",
                  {{"textDocument", {{"uri", syn}}},
                   {"position", {{"line", k}, {"character", 1}}},
                   {"context", {{"includeDeclaration", true}}}}}});
    server.wait_for_answer(id);
    references.push_back(milliseconds(Clock::now() - start));
  }
  // Taken before finish(), while the child still has its /proc entry. It is the peak over the
  // whole run, not of the keystrokes alone.
  const long peak = server.memory_kb("VmHWM");
  const int status = server.finish();
  fs::remove_all(root);
  const Summary s = summarise(times);
  std::printf("wall-keystroke: -Wall, 2,000 workspace files of 300 lines, kalvo.syn open\n");
  std::printf("  kalvo.syn opened (the workspace read) %.1f ms; a .kvx opened %.1f ms\n",
              first_open, kvx_open);
  std::printf("  keystroke: median %.2f ms (10th %.2f, 90th %.2f) of %zu\n", s.median, s.p10, s.p90,
              times.size());
  std::printf("  references: median %.2f ms; peak memory %.1f MB\n", summarise(references).median,
              static_cast<double>(peak) / 1024.0);
  return status;
}

int memory(const char* binary) {
  const fs::path root = make_folder();
  std::string text;
  // A ';' followed by a digit: a tab-continuation finding on every line, 60 bytes each.
  for (int k = 0; k < 1000000; ++k) {
    char line[80];
    // Seven digits hold the largest k, 999999, so each line has the same 56 bytes with its LF,
    // well within the buffer. The text is 56,000,000 bytes, printed as 53.4 MB.
    std::snprintf(line, sizeof line, "      VALUE%07d = ALPHA + BETA * GAMMA - 12345;2 = 3\n", k);
    text += line;
  }
  Server server(binary);
  server.initialize("file://" + root.string());
  // The base figure: the server is initialised but has no document yet.
  const long before = server.memory_kb("VmRSS");
  const std::string uri = "file://" + (root / "big.kvx").string();
  // Escaping this much text into JSON takes time of its own, so it is done before the clock
  // starts. The copies live in this process and don't count in the child's memory.
  const std::string body = did_open(uri, 1, text).dump();
  const auto start = Clock::now();
  server.send_body(body);
  server.wait_for_diagnostics(1, uri);
  const double open = milliseconds(Clock::now() - start);
  // Must be read before the wait for version 2, which overwrites it.
  const size_t published = server.last_body_size();
  barrier(server);
  // The peak never falls, so it is read once before the edit and once after: a higher second
  // figure is what the edit added.
  const long peak = server.memory_kb("VmHWM");
  const long open_rss = server.memory_kb("VmRSS");
  const auto edit_start = Clock::now();
  server.send(did_change(uri, 2, Json::array({insert_at(500000, 0, "C")})));
  server.wait_for_diagnostics(2, uri);
  const double edit = milliseconds(Clock::now() - edit_start);
  const long edited_peak = server.memory_kb("VmHWM");
  server.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
  // didClose has no answer, so without the barrier the memory could be read before the server has
  // handled it.
  barrier(server);
  const long closed = server.memory_kb("VmRSS");
  const int status = server.finish();
  fs::remove_all(root);
  const auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
  std::printf("memory: 1,000,000 lines (%.1f MB) with a finding each\n",
              static_cast<double>(text.size()) / 1e6 * 1e6 / (1024.0 * 1024.0));
  std::printf("  open %.0f ms, publish %.1f MiB; one edit %.0f ms\n", open,
              static_cast<double>(published) / (1024.0 * 1024.0), edit);
  std::printf(
      "  resident: %.1f MB before, %.1f MB open, peak %.1f MB (%.1f MB after the edit), "
      "%.1f MB after didClose\n",
      mb(before), mb(open_rss), mb(peak), mb(edited_peak), mb(closed));
  return status;
}

int feature_after_edit(const char* binary) {
  const Workload workload = make_workload(Shape::typical, 10000, 1);
  const fs::path root = make_folder();
  std::ofstream(root / "kalvo.syn", std::ios::binary) << synonym_file(workload.synonyms, 100);
  Server server(binary);
  server.initialize("file://" + root.string());
  const std::string uri = "file://" + (root / "prog.kvx").string();
  server.send(did_open(uri, 1, joined(workload.lines, 0, 10000)));
  server.wait_for_diagnostics(1, uri);
  Rng rng(11);
  std::vector<double> hovers;
  int64_t version = 1;
  for (int k = 0; k < 100; ++k) {
    const int32_t line = rng.below(10000);
    // An even k puts a blank at the start of a line; an odd k deletes the first character of a
    // line drawn anew, so it need not undo the edit before it.
    server.send(
        did_change(uri, ++version, Json::array({insert_at(line, 0, k % 2 ? "" : " ", k % 2)})));
    // The publish is awaited before the clock starts, so the hover time leaves out the wait for
    // the diagnostics.
    server.wait_for_diagnostics(version, uri);
    const auto start = Clock::now();
    const int64_t id = ++next_id;
    // The hover asks about a line drawn separately from the edited one.
    server.send({{"jsonrpc", "2.0"},
                 {"id", id},
                 {"method", "textDocument/hover"},
                 {"params",
                  {{"textDocument", {{"uri", uri}}},
                   {"position", {{"line", rng.below(10000)}, {"character", 8}}}}}});
    server.wait_for_answer(id);
    hovers.push_back(milliseconds(Clock::now() - start));
  }
  const int status = server.finish();
  fs::remove_all(root);
  const Summary s = summarise(hovers);
  std::printf("feature-after-edit: a hover right after each one-line edit, 10,000 lines\n");
  std::printf("  median %.2f ms (10th %.2f, 90th %.2f) of %zu\n", s.median, s.p10, s.p90,
              hovers.size());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: lsp_scale KALVO_LSP open-many|multi-change|wall-keystroke|memory|"
                 "feature-after-edit\n");
    return 2;
  }
  // With the signal ignored, writing to a server that has died returns an error and send_body()
  // exits with 3, where the signal would end the run without a word. It must come before the first
  // send.
  signal(SIGPIPE, SIG_IGN);
  const std::string what = argv[2];
  // Each workload returns what finish() gives: 0 when the server exited with 0, otherwise 1. A
  // wrong command line gives 2.
  if (what == "open-many") return open_many(argv[1]);
  if (what == "multi-change") return multi_change(argv[1]);
  if (what == "wall-keystroke") return wall_keystroke(argv[1]);
  if (what == "memory") return memory(argv[1]);
  if (what == "feature-after-edit") return feature_after_edit(argv[1]);
  std::fprintf(stderr, "lsp_scale: unknown workload %s\n", what.c_str());
  return 2;
}
