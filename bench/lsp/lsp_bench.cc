// kalvo-lsp as an editor meets it: the built server run as a child over pipes, a
// 10,000-line workload document with 100 synonyms opened, then one-character edits, each
// timed from the moment its didChange is written to the moment the publishDiagnostics of
// its version has been read. Medians and spreads of both are printed.
//
//   lsp_bench KALVO_LSP [SHAPE [LINES [EDITS]]]     (typical, 10000, 200 by default)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp_child.h"
#include "workload.h"

using namespace kalvo::bench;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lsp_bench KALVO_LSP [SHAPE [LINES [EDITS]]]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string shape_arg = argc > 2 ? argv[2] : "typical";
  const int32_t line_count = argc > 3 ? std::atoi(argv[3]) : 10000;
  const int edits = argc > 4 ? std::atoi(argv[4]) : 200;
  Shape shape = Shape::typical;
  for (const auto s :
       {Shape::typical, Shape::worst, Shape::prefix_typical, Shape::prefix_worst, Shape::dense}) {
    if (shape_arg == shape_name(s)) shape = s;
  }
  const Workload workload = make_workload(shape, line_count, 1);
  std::string text;
  for (const std::string& line : workload.lines) text += line + "\n";

  // The workspace: kalvo.syn with the 100 synonyms beside prog.kvx.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvo-lsp-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "kalvo.syn", std::ios::binary) << synonym_file(workload.synonyms, 100);
  const std::string root = "file://" + folder.string();
  const std::string uri = root + "/prog.kvx";

  Server server(argv[1]);
  server.initialize(root);

  std::vector<double> opens;
  size_t findings = 0;
  int64_t version = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    server.send(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params",
          {{"textDocument",
            {{"uri", uri}, {"languageId", "kvx"}, {"version", ++version}, {"text", text}}}}}});
    findings = server.wait_for_diagnostics(version);
    opens.push_back(milliseconds(Clock::now() - start));
    if (round < 4) {
      server.send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didClose"},
                   {"params", {{"textDocument", {{"uri", uri}}}}}});
    }
  }

  // One character typed into a statement line, then taken out again, all over the
  // document.
  Rng rng(7);
  std::vector<double> changes;
  for (int k = 0; k < edits; ++k) {
    const int32_t line = rng.below(line_count);
    const int32_t length = static_cast<int32_t>(workload.lines[static_cast<size_t>(line)].size());
    const int32_t character = std::min(length, 10 + rng.below(30));
    for (const bool insert : {true, false}) {
      Json change = {{"range",
                      {{"start", {{"line", line}, {"character", character}}},
                       {"end", {{"line", line}, {"character", character + (insert ? 0 : 1)}}}}},
                     {"text", insert ? "X" : ""}};
      const auto start = Clock::now();
      server.send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                     {"contentChanges", Json::array({change})}}}});
      server.wait_for_diagnostics(version);
      changes.push_back(milliseconds(Clock::now() - start));
    }
  }
  const int status = server.finish();
  std::filesystem::remove_all(folder);

  const Summary open = summarise(opens);
  const Summary change = summarise(changes);
  std::printf("%s, %d lines, 100 synonyms, about %zu objects in the published diagnostics\n",
              shape_arg.c_str(), line_count, findings);
  std::printf("open:   median %.2f ms (10th %.2f, 90th %.2f) of %zu\n", open.median, open.p10,
              open.p90, opens.size());
  std::printf("change: median %.2f ms (10th %.2f, 90th %.2f) of %zu one-character edits\n",
              change.median, change.p10, change.p90, changes.size());
  return status;
}
