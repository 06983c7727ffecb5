// kalvo-lsp as an editor meets it: the built server run as a child over pipes, a
// 10,000-line workload document with 100 synonyms opened, then one-character edits, each
// timed from the moment its didChange is written to the moment the publishDiagnostics of
// its version has been read. Medians and spreads of both are printed.
//
//   lsp_bench KALVO_LSP [SHAPE [LINES [EDITS]]]     (typical, 10000, 200 by default)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "workload.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Owns both pipe ends and the child process. The caller works in lockstep: send() writes one
// framed message, then next_body() or wait_for_diagnostics() blocks until an answer is there.
// There is no destructor to clean up, so finish() must be the last call.
class Server {
 public:
  explicit Server(const char* binary) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) std::exit(2);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      // The child must drop its copy of the write end of its own input. While it held one, the
      // close in finish() would never show up as end of input.
      close(to_child[1]);
      close(from_child[0]);
      execl(binary, binary, static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit skips the stdio buffers and exit handlers copied from
      // the parent, which then sees its pipe end and stops in next_body().
      _exit(127);
    }
    close(to_child[0]);
    // With this copy open, a server that died would leave read() waiting for ever instead of
    // returning 0.
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }

  void send(const Json& message) {
    const std::string body = message.dump();
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A pipe may take only part of a long frame, such as the didOpen with the whole text, so the
    // rest is offered again from `at`.
    for (size_t at = 0; at < frame.size();) {
      const ssize_t n = write(in_, frame.data() + at, frame.size() - at);
      if (n <= 0) std::exit(3);
      at += static_cast<size_t>(n);
    }
  }

  // The next message; parsed only as far as needed by the caller.
  std::string next_body() {
    for (;;) {
      const size_t header_end = buffer_.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        // "Content-Length: " is 16 characters, so the digits start at 16; this header must come
        // first. For "Content-Length: 52" the blank line is found at 18, the digits are the 2
        // characters from 16, and the frame takes 18 + 4 + 52 = 74 bytes.
        const size_t length = std::stoul(buffer_.substr(16, header_end - 16));
        if (buffer_.size() >= header_end + 4 + length) {
          std::string body = buffer_.substr(header_end + 4, length);
          // Bytes past this frame already belong to the next message and stay in the buffer for
          // the next call.
          buffer_.erase(0, header_end + 4 + length);
          return body;
        }
      }
      char chunk[1 << 16];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        std::fprintf(stderr, "lsp_bench: the server ended\n");
        std::exit(4);
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Reads until the diagnostics of `version` come; their count.
  size_t wait_for_diagnostics(int64_t version) {
    // The closing comma keeps version 1 from matching 12. The match is on raw text, so it needs
    // JSON without blanks and another member after the version.
    const std::string marker = "\"version\":" + std::to_string(version) + ",";
    for (;;) {
      const std::string body = next_body();
      if (body.find("textDocument/publishDiagnostics") == std::string::npos) continue;
      if (body.find(marker) == std::string::npos) continue;
      // Counting closing braces avoids a parse. Nested objects count too, so this is a rough size
      // and not the number of diagnostics.
      return static_cast<size_t>(std::count(body.begin(), body.end(), '}'));
    }
  }

  int finish() {
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Summary {
  double median;
  double p10;
  double p90;
};

Summary summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Takes a measured value at the rank rounded down, without interpolation. For 5 opens the ranks
  // are 2 (median), 0 (10th) and 3 (90th); for 400 changes the median is rank 199.
  const auto at = [&](double q) {
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
  };
  return {at(0.5), at(0.1), at(0.9)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lsp_bench KALVO_LSP [SHAPE [LINES [EDITS]]]\n");
    return 2;
  }
  // Without this a write to a dead server would kill the benchmark by signal; now write() fails
  // and send() exits with 3.
  signal(SIGPIPE, SIG_IGN);
  const std::string shape_arg = argc > 2 ? argv[2] : "typical";
  const int32_t line_count = argc > 3 ? std::atoi(argv[3]) : 10000;
  const int edits = argc > 4 ? std::atoi(argv[4]) : 200;
  kalvo::bench::Shape shape = kalvo::bench::Shape::typical;
  for (const auto s : {kalvo::bench::Shape::typical, kalvo::bench::Shape::worst,
                       kalvo::bench::Shape::prefix_typical, kalvo::bench::Shape::prefix_worst,
                       kalvo::bench::Shape::dense}) {
    if (shape_arg == kalvo::bench::shape_name(s)) shape = s;
  }
  const kalvo::bench::Workload workload = kalvo::bench::make_workload(shape, line_count, 1);
  std::string text;
  for (const std::string& line : workload.lines) text += line + "\n";

  // The workspace: kalvo.syn with the 100 synonyms beside prog.kvx.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvo-lsp-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the server starts.
  std::ofstream(folder / "kalvo.syn", std::ios::binary)
      << kalvo::bench::synonym_file(workload.synonyms, 100);
  const std::string root = "file://" + folder.string();
  const std::string uri = root + "/prog.kvx";

  Server server(argv[1]);
  server.send({{"jsonrpc", "2.0"},
               {"id", 1},
               {"method", "initialize"},
               {"params", {{"rootUri", root}, {"capabilities", Json::object()}}}});
  // The first message from the server is taken as the reply to initialize; its content is not
  // looked at.
  server.next_body();
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});

  std::vector<double> opens;
  size_t findings = 0;
  // Goes up over all opens and edits and never starts again, so late diagnostics of an earlier
  // state can't end a later wait.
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
    // The last round leaves the document open, since the edits below need it.
    if (round < 4) {
      server.send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didClose"},
                   {"params", {{"textDocument", {{"uri", uri}}}}}});
    }
  }

  // One character typed into a statement line, then taken out again, all over the
  // document.
  kalvo::bench::Rng rng(7);
  std::vector<double> changes;
  for (int k = 0; k < edits; ++k) {
    const int32_t line = rng.below(line_count);
    const int32_t length = static_cast<int32_t>(workload.lines[static_cast<size_t>(line)].size());
    // Aims at columns 10 to 39, cut back to the end of a shorter line: a line of 12 characters
    // with 25 drawn gets the edit at 12.
    const int32_t character = std::min(length, 10 + rng.below(30));
    // The insertion has an empty range at `character`; the deletion covers [character, character +
    // 1), which is just the X. After each pair the text is as opened, so the lengths in
    // workload.lines stay right for later edits.
    for (const bool insert : {true, false}) {
      Json change = {{"range",
                      {{"start", {{"line", line}, {"character", character}}},
                       {"end", {{"line", line}, {"character", character + (insert ? 0 : 1)}}}}},
                     {"text", insert ? "X" : ""}};
      // The clock starts before the message is built, so making the JSON and framing it are part
      // of the time.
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
  // The protocol has the server exit with 0 only if shutdown came before exit, and the return
  // value of main depends on that status.
  server.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  server.send({{"jsonrpc", "2.0"}, {"method", "exit"}});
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
  // The timings are printed in any case, but a server that crashed or ended with an error makes
  // the run fail.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
