// The framing of the protocol: each message is a header block of "Name: value" lines, each
// ended by CR LF, an empty line, and a body of exactly Content-Length bytes.
//
// A fault in the framing never ends the reading: the reader says what was wrong and goes
// on at the next Content-Length header it can find. A length beyond the limit is such a
// fault, told as soon as its header is read: the search for the next header runs through
// what follows in blocks, so that nothing of it sits in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::lsp {

// The largest body accepted.
inline constexpr size_t kMaxMessageBytes = size_t{64} * 1024 * 1024;
// A header line longer than this cannot be one a client sends.
inline constexpr size_t kMaxHeaderLine = 8 * 1024;

// Where the bytes come from: standard input, or a buffer in tests and fuzzing.
class ByteSource {
 public:
  // Up to `size` bytes into `data`: how many, 0 at the end of the input, negative on a
  // failure (which ends the input too).
  virtual ptrdiff_t read(char* data, size_t size) = 0;
  // Whether a read would return at once.
  virtual bool ready() { return false; }

 protected:
  ~ByteSource() = default;
};

struct ReadOutcome {
  enum class Kind : uint8_t { message, fault, end };
  Kind kind = Kind::end;
  // message: the body.
  std::string body;
  // fault: what was wrong. end: empty when the input ended between messages, else what
  // was cut short.
  std::string problem;
};

class MessageReader {
 public:
  explicit MessageReader(ByteSource& source, size_t limit = kMaxMessageBytes);

  ReadOutcome next();
  // Whether the header of the next message is already here, or more bytes can be read at
  // once.
  bool more_ready();

 private:
  // Reads more bytes behind what is held; false at the end of the input.
  bool fill();
  // Passes over bytes up to the next Content-Length header.
  void resynchronise();

  ByteSource& source_;
  size_t limit_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  // Set after a fault: the next header block is looked for first.
  bool lost_ = false;
  // Where the header block being read begins in buffer_, kept there by fill() while it fits.
  static constexpr size_t kNoMark = static_cast<size_t>(-1);
  size_t mark_ = kNoMark;
};

}  // namespace kalvo::lsp
