/*
 * Feeds a MessageReader scripted bytes from memory and compares everything it reports, in order,
 * with a list of strings. Bytes plays the input stream and can ration each read, while outcomes()
 * drives next() until the end and flattens each result into one string. The table test repeats its
 * inputs at several read sizes, so the framing must not depend on where reads happen to split. The
 * later tests cover header lines over the length limit and what more_ready() answers between two
 * calls of next().
 */
#include "lsp/rpc/message_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

// Bytes handed out at most `step` at a time.
class Bytes final : public ByteSource {
 public:
  // `step` must be above zero: with 0 the first read returns 0, the same result as an exhausted
  // source.
  Bytes(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  ptrdiff_t read(char* data, size_t size) override {
    // Once the bytes are used up the last term is 0, so read returns 0 from then on, which is how
    // the tests present the end of input. Five bytes with a step of 3 come as 3, 2, then 0 when
    // the caller has room.
    const size_t n = std::min({size, step_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, data);
    at_ += n;
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string bytes_;
  size_t step_;
  // Never above bytes_.size(), since read adds at most what is left; the unsigned subtraction
  // there depends on it.
  size_t at_ = 0;
};

// Each outcome as "message BODY", "fault PROBLEM" or "end PROBLEM".
std::vector<std::string> outcomes(const std::string& bytes, size_t step, size_t limit = 100) {
  Bytes source(bytes, step);
  MessageReader reader(source, limit);
  std::vector<std::string> seen;
  // No case here expects more than four outcomes, so the bound only stops a reader that never
  // reports an end from hanging the test.
  for (int guard = 0; guard < 20; ++guard) {
    const ReadOutcome outcome = reader.next();
    // A fault does not stop the loop, because the cases check what the reader finds after it; only
    // an end returns.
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
  // Reached only when no end came. The list then lacks its closing "end" entry and fails the
  // comparison.
  return seen;
}

TEST(MessageReader, FramesFaultsAndTheWayBackToTheNextMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    // Holds every outcome through the closing end, so an extra, missing or reordered one fails the
    // case.
    std::vector<std::string> expected;
  };
  // 50 bytes over the default limit of outcomes(), with nothing in it that looks like a header.
  const std::string big(150, 'x');
  // In the case of the length counted short, {"a":" is 6 bytes, so a length of 6 ends the body
  // right in front of the two-byte character. The 4 bytes left over then stand directly before the
  // next Content-Length.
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
      {"too large: told at once, the next header found behind it",
       "Content-Length: 150\r\n\r\n" + big + "Content-Length: 2\r\n\r\n{}",
       {"fault a message of 150 bytes is larger than the limit of 100 bytes; its body is not "
        "read",
        "message {}", "end "}},
      {"too large and cut short",
       "Content-Length: 150\r\n\r\nxx",
       {"fault a message of 150 bytes is larger than the limit of 100 bytes; its body is not "
        "read",
        "end "}},
      {"far too large: what follows is the next message, not its body",
       "Content-Length: 1000000000000\r\n\r\n{}Content-Length: 2\r\n\r\n[]",
       {"fault a message of 1000000000000 bytes is larger than the limit of 100 bytes; its body "
        "is not read",
        "message []", "end "}},
      {"a length of 20 digits",
       "Content-Length: 99999999999999999999\r\n\r\n",
       {"fault bad Content-Length '99999999999999999999'", "end "}},
      {"cut in the header", "Content-Len", {"end the input ended inside a message header"}},
      {"cut in the body",
       "Content-Length: 5\r\n\r\n{}",
       {"end the input ended inside a message body"}},
      {"stray bytes run into the next header",
       "xyzContent-Length: 2\r\n\r\n{}",
       {"fault a message header without Content-Length", "message {}", "end "}},
      {"a length counted short: the rest of the body runs into the next header",
       "Content-Length: 6\r\n\r\n{\"a\":\"\xc3\xa9\"}Content-Length: 2\r\n\r\n[]",
       {"message {\"a\":\"", "fault a message header without Content-Length", "message []",
        "end "}},
      {"a header line without a colon, a header behind it on the same line",
       "Hello Content-Length: 1\r\n\r\n1",
       {"fault a message header without Content-Length", "message 1", "end "}},
      {"two lengths: the search goes on behind the first",
       "Content-Length: 1\r\nContent-Length: 2\r\n\r\n{}Content-Length: 1\r\n\r\n1",
       {"fault two different Content-Length headers", "message 1", "end "}},
      {"control bytes shown escaped",
       std::string("\x01\xff:\r\n", 5) + "x\r\n",
       {"fault bad header line 'x'", "end "}},
  };
  for (const Case& c : cases) {
    // Single bytes split every header name, CR LF pair and longer body; 1 << 20 exceeds each input
    // in the table, so a read is then bounded only by the size the reader asks for and the bytes
    // left.
    for (const size_t step : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      EXPECT_EQ(outcomes(c.bytes, step), c.expected) << c.name << ", reads of " << step;
    }
  }
}

TEST(MessageReader, AHeaderInsideALineTooLongIsFound) {
  // As a stream of stray bytes without a line end, longer than the reader holds, that
  // runs into a header; and a length of more digits than a line may have.
  for (const size_t stray : {kMaxHeaderLine + 1, size_t{1} << 20}) {
    // No line end separates the run from the header, so the header has to be recognised in the
    // middle of an overlong line.
    const std::string bytes = std::string(stray, 'x') + "Content-Length: 2\r\n\r\n{}";
    EXPECT_EQ(outcomes(bytes, 4096),
              (std::vector<std::string>{"fault a header line is longer than 8192 bytes",
                                        "message {}", "end "}))
        << stray;
  }
  // The zeros alone fill kMaxHeaderLine. The length is given up with its line, so the body 1
  // counts as stray bytes in front of the next header and the only message is 2.
  const std::string digits = "Content-Length: " + std::string(kMaxHeaderLine, '0') +
                             "1\r\n\r\n1Content-Length: 1\r\n\r\n2";
  EXPECT_EQ(outcomes(digits, 4096),
            (std::vector<std::string>{"fault a header line is longer than 8192 bytes", "message 2",
                                      "end "}));
}

TEST(MessageReader, AfterAFaultOnlyAHeaderBehindAContentLengthIsAMessageOnItsWay) {
  // The server reads on while a message is on its way: bytes with no Content-Length in
  // them, whatever blank lines they hold, would have it wait for input that may not come.
  Bytes source("Content-Length: 5\r\n\r\n{}Content-Type: 2\r\n\r\n{}", 1 << 20);
  MessageReader reader(source);
  // Five bytes take {} and the first three of the next header. What is left, tent-Type: 2, still
  // has a colon, so the next fault is about the missing length and not about a bad line.
  EXPECT_EQ(reader.next().body, "{}Con");
  EXPECT_EQ(reader.next().problem, "a message header without Content-Length");
  EXPECT_FALSE(reader.more_ready());
  Bytes two("Hello\r\nContent-Length: 2\r\n\r\n{}", 1 << 20);
  MessageReader again(two);
  EXPECT_EQ(again.next().problem, "bad header line 'Hello'");
  // Asked before the next call of next(), while the header with its length and body are still to
  // be delivered.
  EXPECT_TRUE(again.more_ready());
  EXPECT_EQ(again.next().body, "{}");
}

TEST(MessageReader, AHeaderLineTooLongIsAFaultNotAnAllocation) {
  // Unlike the stray runs above, this line does end. Its four times kMaxHeaderLine bytes must give
  // a single fault, and the header after the line end is read as usual.
  const std::string bytes =
      std::string(kMaxHeaderLine * 4, 'H') + "\r\nContent-Length: 2\r\n\r\n{}";
  EXPECT_EQ(outcomes(bytes, 4096),
            (std::vector<std::string>{"fault a header line is longer than 8192 bytes", "message {}",
                                      "end "}));
}

}  // namespace
}  // namespace kalvo::lsp
