// The built server run as a child over pipes, as an editor runs it, for the benchmarks.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kalvo::bench {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Calls block and share one receive buffer, and a wait drops each message it skips, so wait for
// replies in the order the server sends them. End with one finish(), which alone closes the input
// pipe and reaps the child.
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
      // A copy of the write end left open in the child would keep its own input from reaching end
      // of file when finish() closes in_.
      close(to_child[1]);
      close(from_child[0]);
      execl(binary, binary, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    // Only with this copy closed can read() in next_body() return 0 once the child is gone, also
    // when execl failed and the child left with 127.
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }

  void send(const Json& message) { send_body(message.dump()); }

  void send_body(const std::string& body) {
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // write() may take only part of a frame, so the loop goes on from `at`. A dead child shows up
    // here as an error only while SIGPIPE is ignored, which the program must arrange before it
    // sends.
    for (size_t at = 0; at < frame.size();) {
      const ssize_t n = write(in_, frame.data() + at, frame.size() - at);
      if (n <= 0) std::exit(3);
      at += static_cast<size_t>(n);
    }
  }

  // The next message; parsed only as far as needed by the caller.
  std::string next_body() {
    for (;;) {
      const size_t header_end = buffer_.find("\r\n\r\n", scanned_);
      if (header_end != std::string::npos) {
        // 16 is the length of "Content-Length: ", which must open the header. For "Content-Length:
        // 52" the terminator is found at 18, the digits are bytes 16 and 17, and the body is bytes
        // 22 to 73.
        const size_t length = std::stoul(buffer_.substr(16, header_end - 16));
        if (buffer_.size() >= header_end + 4 + length) {
          std::string body = buffer_.substr(header_end + 4, length);
          buffer_.erase(0, header_end + 4 + length);
          scanned_ = 0;
          return body;
        }
      } else {
        // The four-byte terminator may be split over two reads, so the next search steps back
        // three bytes: a buffer of 20 bytes ending in CR LF CR resumes at 17.
        scanned_ = buffer_.size() > 3 ? buffer_.size() - 3 : 0;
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

  // Reads until the diagnostics of `version` come (of `uri` when given); the size of that
  // message.
  size_t wait_for_diagnostics(int64_t version, const std::string& uri = {}) {
    // This is a plain text search, so the server must write compact JSON with another key after
    // the version. The comma keeps version 1 from matching 12.
    const std::string marker = "\"version\":" + std::to_string(version) + ",";
    const std::string named = uri.empty() ? std::string() : "\"uri\":" + Json(uri).dump() + ",";
    for (;;) {
      const std::string body = next_body();
      if (body.find("textDocument/publishDiagnostics") == std::string::npos) continue;
      if (body.find(marker) == std::string::npos) continue;
      if (!named.empty() && body.find(named) == std::string::npos) continue;
      last_body_size_ = body.size();
      // The result counts closing braces, roughly one for each JSON object; the bytes are kept in
      // last_body_size_.
      return static_cast<size_t>(std::count(body.begin(), body.end(), '}'));
    }
  }

  // Reads until a publish for `uri` comes, whatever its version.
  std::string wait_for_publish(const std::string& uri) {
    const std::string named = "\"uri\":" + Json(uri).dump() + ",";
    for (;;) {
      std::string body = next_body();
      if (body.find("textDocument/publishDiagnostics") == std::string::npos) continue;
      if (body.find(named) != std::string::npos) return body;
    }
  }

  // Reads until the answer to request `id`.
  std::string wait_for_answer(int64_t id) {
    const std::string marker = "\"id\":" + std::to_string(id) + ",";
    for (;;) {
      std::string body = next_body();
      // A request from the server may carry the same id, but it has a method. An error answer ends
      // the wait too.
      if (body.find(marker) != std::string::npos && body.find("\"method\"") == std::string::npos) {
        return body;
      }
    }
  }

  void initialize(const std::string& root, const Json& options = nullptr) {
    Json params = {{"rootUri", root}, {"capabilities", Json::object()}};
    if (!options.is_null()) params["initializationOptions"] = options;
    send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}});
    wait_for_answer(1);
    send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
  }

  // kB of the child's resident memory: `field` VmRSS or VmHWM (the peak).
  long memory_kb(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line)) {
      if (line.compare(0, name.size(), name) == 0) return std::atol(line.c_str() + name.size());
    }
    // Also the result once the child has ended, so memory must be read before finish().
    return -1;
  }

  size_t last_body_size() const { return last_body_size_; }

  int finish() {
    send({{"jsonrpc", "2.0"}, {"id", 999999}, {"method", "shutdown"}});
    send({{"jsonrpc", "2.0"}, {"method", "exit"}});
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  size_t scanned_ = 0;
  size_t last_body_size_ = 0;
};

inline double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Summary {
  double median;
  double p10;
  double p90;
};

inline Summary summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    // The rank is cut down, not interpolated: 20 values give the indices 9, 1 and 17. The vector
    // must not be empty, as size() - 1 would wrap.
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
  };
  return {at(0.5), at(0.1), at(0.9)};
}

inline Json notification(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

inline Json did_open(const std::string& uri, int64_t version, const std::string& text) {
  return notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "kvx"}, {"version", version}, {"text", text}}}});
}

}  // namespace kalvo::bench
