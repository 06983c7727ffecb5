/*
 * Feeds byte strings to a MessageReader through a source that splits its reads, and compares the
 * outcomes as a list of texts. A fault does not stop the reading, so a case can expect a fault and
 * then the message behind it. Each expected list closes with an end outcome, whose text is empty
 * after the colonless word "end " when the input stopped between messages.
 */
#include "lsp/message_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

// Bytes handed out at most `step` at a time.
class Bytes final : public ByteSource {
 public:
  // The step must be above 0: with 0 the first read would give 0 bytes, which means the end of the
  // input.
  Bytes(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  ptrdiff_t read(char* data, size_t size) override {
    // The smallest of the three bounds the copy. Ten bytes with a step of 3 come out as 3, 3, 3
    // and 1 when there is room for them, and then as 0, the end.
    const size_t n = std::min({size, step_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, data);
    at_ += n;
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string bytes_;
  size_t step_;
  // Never beyond bytes_.size(), so the subtraction in read() cannot wrap around.
  size_t at_ = 0;
};

// Each outcome as "message BODY", "fault PROBLEM" or "end PROBLEM".
std::vector<std::string> outcomes(const std::string& bytes, size_t step, size_t limit = 100) {
  Bytes source(bytes, step);
  MessageReader reader(source, limit);
  std::vector<std::string> seen;
  // A reader that kept giving outcomes without an end would loop for good; after 20 the list is
  // returned without its end entry, and the comparison fails.
  for (int guard = 0; guard < 20; ++guard) {
    const ReadOutcome outcome = reader.next();
    switch (outcome.kind) {
      case ReadOutcome::Kind::message:
        seen.push_back("message " + outcome.body);
        continue;
      case ReadOutcome::Kind::fault:
        seen.push_back("fault " + outcome.problem);
        continue;
      case ReadOutcome::Kind::end:
        seen.push_back("end " + outcome.problem);
        return seen;
    }
  }
  return seen;
}

TEST(MessageReader, FramesFaultsAndTheWayBackToTheNextMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  };
  // Over the limit of 100 that outcomes() uses by default, and without any text that could pass
  // for a header.
  const std::string big(150, 'x');
  // When a length cannot be used, nothing tells where the body stops. After "2x" the bytes {} run
  // straight into the next Content-Length, and the message 1 behind it must still be found.
  const Case cases[] = {
      {"nothing", "", {"end "}},
      {"two messages",
       "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
       {"message {}", "message [1]", "end "}},
      {"other headers, any case, LF alone",
       "content-length:2\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n\n{}",
       {"message {}", "end "}},
      {"blank lines between messages",
       "\r\n\r\nContent-Length: 2\r\n\r\n{}",
       {"message {}", "end "}},
      {"a line without a colon, then the next message",
       "Hello\r\nContent-Length: 2\r\n\r\n{}",
       {"fault bad header line 'Hello'", "message {}", "end "}},
      {"a bad length",
       "Content-Length: 2x\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {"fault bad Content-Length '2x'", "message 1", "end "}},
      {"no length",
       "Content-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {"fault a message header without Content-Length", "message 1", "end "}},
      {"two lengths",
       "Content-Length: 1\r\nContent-Length: 2\r\n\r\n{}",
       {"fault two different Content-Length headers", "end "}},
      {"too large: passed over, the next one read",
       "Content-Length: 150\r\n\r\n" + big + "Content-Length: 2\r\n\r\n{}",
       {"fault a message of 150 bytes is larger than the limit of 100 bytes and was passed over",
        "message {}", "end "}},
      {"too large and cut short",
       "Content-Length: 150\r\n\r\nxx",
       {"end a message of 150 bytes is larger than the limit of 100 bytes and was passed over; "
        "the input ended inside it"}},
      {"a length of 20 digits",
       "Content-Length: 99999999999999999999\r\n\r\n",
       {"fault bad Content-Length '99999999999999999999'", "end "}},
      {"cut in the header", "Content-Len", {"end the input ended inside a message header"}},
      {"cut in the body",
       "Content-Length: 5\r\n\r\n{}",
       {"end the input ended inside a message body"}},
      {"control bytes shown escaped",
       std::string("\x01\xff:\r\n", 5) + "x\r\n",
       {"fault bad header line 'x'", "end "}},
  };
  for (const Case& c : cases) {
    // One-byte reads put a boundary at every place, between CR and LF too; the largest step hands
    // over a whole case at once. The outcomes must be the same.
    for (const size_t step : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      EXPECT_EQ(outcomes(c.bytes, step), c.expected) << c.name << ", reads of " << step;
    }
  }
}

TEST(MessageReader, AHeaderLineTooLongIsAFaultNotAnAllocation) {
  // The line is 32768 bytes, four times the limit. With reads of 4096 bytes it is over the limit
  // after the third, long before its line end arrives.
  const std::string bytes =
      std::string(kMaxHeaderLine * 4, 'H') + "\r\nContent-Length: 2\r\n\r\n{}";
  // The parentheses around the vector keep the commas in its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(outcomes(bytes, 4096),
            (std::vector<std::string>{"fault a header line is longer than 8192 bytes", "message {}",
                                      "end "}));
}

}  // namespace
}  // namespace kalvo::lsp
