// kalvo-lsp's reading of messages, from any bytes: framing, JSON, dispatch and every
// handler, as one run of the server. Nothing crashes, nothing is written but framed
// messages, the run ends (exit or the end of the input), and the reader never holds
// more than the bound of one message.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/dispatcher.h"
#include "lsp/rpc/message_reader.h"
#include "lsp/session/session.h"

namespace {

// The input handed out in pieces of the sizes the input itself chooses.
class Pieces final : public kalvo::lsp::ByteSource {
 public:
  Pieces(const uint8_t* data, size_t size, size_t step)
      : data_(reinterpret_cast<const char*>(data)), size_(size), step_(step) {}
  ptrdiff_t read(char* out, size_t capacity) override {
    const size_t n = std::min({capacity, step_, size_ - at_});
    std::copy_n(data_ + at_, n, out);
    at_ += n;
    return static_cast<ptrdiff_t>(n);
  }
  bool ready() override { return at_ < size_; }

 private:
  const char* data_;
  size_t size_;
  size_t step_;
  size_t at_ = 0;
};

// Every message written must be "Content-Length: N\r\n\r\n" and N bytes.
bool framed(std::string_view frame) {
  constexpr std::string_view kHeader = "Content-Length: ";
  if (!frame.starts_with(kHeader)) return false;
  const size_t end = frame.find("\r\n\r\n");
  if (end == std::string_view::npos) return false;
  size_t length = 0;
  for (const char c : frame.substr(kHeader.size(), end - kHeader.size())) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return frame.size() == end + 4 + length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = 1 + data[0] % 64 * (data[0] >= 128 ? 1024 : 1);
  Pieces input(data + 1, size - 1, step);
  kalvo::lsp::Session session(
      [](std::string_view frame) {
        if (!framed(frame)) std::abort();
        return true;
      },
      [](std::string_view) {});
  const int status = kalvo::lsp::serve(input, session);
  if (status != 0 && status != 1) std::abort();
  return 0;
}
