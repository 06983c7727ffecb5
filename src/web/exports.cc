// The functions that the WebAssembly module gives JavaScript (web/kalvo.js wraps them).
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "web/run_in_process.h"

namespace {

// `size` bytes of words, each ending in a NUL (an empty word is a NUL alone).
std::vector<std::string> split_words(const char* bytes, int size) {
  std::vector<std::string> words;
  const std::string_view all(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    if (end == std::string_view::npos) break;
    words.emplace_back(all.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

extern "C" {

// program: 0 kalvo, 1 kalvo-check. `words`: the paths of standard input, output and error,
// then the arguments. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int kalvo_web_run(int program, const char* words, int size, int terminal) {
  std::vector<std::string> arguments = split_words(words, size);
  if (arguments.size() < 3) return 125;
  kalvo::web::RunStreams streams;
  streams.input = arguments[0];
  streams.output = arguments[1];
  streams.error = arguments[2];
  streams.terminal = terminal != 0;
  arguments.erase(arguments.begin(), arguments.begin() + 3);
  return kalvo::web::run_in_process(
      program == 0 ? kalvo::web::Program::kalvo : kalvo::web::Program::kalvo_check, arguments,
      streams);
}

}  // extern "C"
