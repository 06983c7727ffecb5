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

// Editors cancel requests that were answered already: such a cancel is no cancel of a
// later request with the same id, and thousands of them cost nothing.
TEST(Serve, ACancelOfARequestAnsweredAlreadyIsPassedOver) {
  std::vector<std::string> written;
  Session session(
      [&](std::string_view frame) {
        written.emplace_back(frame);
        return true;
      },
      [](std::string_view) {});
  std::string late;
  for (int id = 1; id <= 2000; ++id) {
    late += framed(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":)" +
                   std::to_string(id % 3) + "}}");
  }
  WaitingClient client(
      {{framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})"),
        0},
       {framed(R"({"jsonrpc":"2.0","id":2,"method":"kalvo/unknown"})"), 1},
       {late + framed(R"({"jsonrpc":"2.0","id":2,"method":"kalvo/unknown"})"), 2},
       {framed(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})"), 3},
       {framed(R"({"jsonrpc":"2.0","method":"exit"})"), 4}},
      written);
  EXPECT_EQ(serve(client, session), 0);
  ASSERT_EQ(written.size(), 4u);
  for (const size_t k : {1, 2}) {
    EXPECT_NE(written[k].find(R"("code":-32601)"), std::string::npos) << written[k];
  }
}

// Bodies read ahead and handled later: a cancel reaches the request read before it and
// not yet handled, and none read after it nor one handled already.
TEST(MessageHandling, ACancelReachesOnlyARequestReadAndNotYetHandled) {
  std::vector<std::string> written;
  Session session(
      [&](std::string_view frame) {
        written.emplace_back(frame);
        return true;
      },
      [](std::string_view) {});
  MessageHandling handling(session);
  handling.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  handling.handle(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})");
  const ReadMessage first = handling.read(R"({"jsonrpc":"2.0","id":7,"method":"kalvo/unknown"})");
  const ReadMessage second = handling.read(R"({"jsonrpc":"2.0","id":7,"method":"kalvo/unknown"})");
  handling.read(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})");
  const ReadMessage third = handling.read(R"({"jsonrpc":"2.0","id":1,"method":"kalvo/unknown"})");
  for (const ReadMessage* message : {&first, &second, &third}) handling.handle(*message);
  ASSERT_EQ(written.size(), 4u);
  EXPECT_NE(written[1].find(R"("code":-32800)"), std::string::npos) << written[1];
  EXPECT_NE(written[2].find(R"("code":-32601)"), std::string::npos) << written[2];
  EXPECT_NE(written[3].find(R"("code":-32601)"), std::string::npos) << written[3];
}

}  // namespace
}  // namespace kalvo::lsp
