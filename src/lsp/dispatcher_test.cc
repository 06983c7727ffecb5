#include "lsp/dispatcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A client that sends each of its chunks only once the server has answered as often as
// the chunk before asked for, as a client waiting for answers does; a read before that
// would block forever.
class WaitingClient final : public ByteSource {
 public:
  struct Chunk {
    std::string bytes;
    size_t answers_before;  // messages the server must have written before this is read
  };
  WaitingClient(std::vector<Chunk> chunks, const std::vector<std::string>& written)
      : chunks_(std::move(chunks)), written_(written) {}

  ptrdiff_t read(char* data, size_t size) override {
    if (next_ == chunks_.size()) return 0;
    const Chunk& chunk = chunks_[next_];
    if (written_.size() < chunk.answers_before) {
      blocked = true;
      return 0;
    }
    const size_t n = std::min(size, chunk.bytes.size() - at_);
    std::copy_n(chunk.bytes.data() + at_, n, data);
    at_ += n;
    if (at_ == chunk.bytes.size()) {
      ++next_;
      at_ = 0;
    }
    return static_cast<ptrdiff_t>(n);
  }
  bool ready() override { return false; }

  bool blocked = false;

 private:
  std::vector<Chunk> chunks_;
  const std::vector<std::string>& written_;
  size_t next_ = 0;
  size_t at_ = 0;
};

TEST(Serve, AnswersWhatItHasBeforeWaitingForMore) {
  std::vector<std::string> written;
  Session session(
      [&](std::string_view frame) {
        written.emplace_back(frame);
        return true;
      },
      [](std::string_view) {});
  // A line end behind the request, as some clients write: no reason to wait before the
  // answer.
  WaitingClient client(
      {{framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
            "\r\n",
        0},
       {framed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})"), 1},
       {framed(R"({"jsonrpc":"2.0","method":"exit"})"), 2}},
      written);
  EXPECT_EQ(serve(client, session), 0);
  EXPECT_FALSE(client.blocked);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[1].find(R"("id":2)"), std::string::npos);
}

}  // namespace
}  // namespace kalvo::lsp
