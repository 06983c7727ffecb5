#include "lsp/rpc/message_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kalvo::lsp {
namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr std::string_view kLengthName = "content-length";

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    char x = a[k];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[k]) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header line as a message shows it: at most 60 bytes, control bytes and bytes outside
// ASCII as \xHH.
std::string shown(std::string_view line) {
  constexpr size_t kShown = 60;
  std::string text = "'";
  for (size_t k = 0; k < line.size() && k < kShown; ++k) {
    const auto c = static_cast<unsigned char>(line[k]);
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      text += static_cast<char>(c);
    } else {
      constexpr char kDigits[] = "0123456789abcdef";
      text += "\\x";
      text += kDigits[c >> 4];
      text += kDigits[c & 15];
    }
  }
  text += line.size() > kShown ? "'..." : "'";
  return text;
}

// A decimal number of at most 19 digits; false for anything else.
bool parse_length(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

enum class LineResult : uint8_t { line, end, cut };

constexpr size_t kSought = kLengthName.size() + 1;

// Where "Content-Length:" (in any case) first stands in `text`, or npos.
size_t find_length_name(std::string_view text) {
  for (size_t at = 0; at + kSought <= text.size(); ++at) {
    const std::string_view here = text.substr(at, kSought);
    if (here.back() == ':' && same_ignoring_case(here.substr(0, kLengthName.size()), kLengthName)) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

MessageReader::MessageReader(ByteSource& source, size_t limit)
    : source_(source), limit_(limit), buffer_(kBlock + kMaxHeaderLine) {}

bool MessageReader::fill() {
  if (at_end_) return false;
  // The header block being read is kept (so that the search after a fault can begin
  // inside it) while it fits beside a block to read.
  if (mark_ != kNoMark && mark_ < pos_ && end_ == buffer_.size()) mark_ = kNoMark;
  const size_t from = std::min(pos_, mark_);
  if (from > 0) {
    std::memmove(buffer_.data(), buffer_.data() + from, end_ - from);
    end_ -= from;
    pos_ -= from;
    if (mark_ != kNoMark) mark_ -= from;
  }
  if (end_ == buffer_.size()) return true;
  const ptrdiff_t got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
  if (got <= 0) {
    at_end_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool MessageReader::more_ready() {
  // Bytes held that are not a whole header yet (a line end a client put behind its last
  // message, say) are no message that is on its way: reading on would wait for the next.
  std::string_view held(buffer_.data() + pos_, end_ - pos_);
  if (lost_) {
    // After a fault the next message begins at the next Content-Length header: the bytes
    // before it are no message, and a search through them would wait for more.
    const size_t found = find_length_name(held);
    held.remove_prefix(found == std::string_view::npos ? held.size() : found);
  }
  if (held.find("\r\n\r\n") != std::string_view::npos ||
      held.find("\n\n") != std::string_view::npos) {
    return true;
  }
  return !at_end_ && source_.ready();
}

void MessageReader::resynchronise() {
  // The next "Content-Length:" wherever it stands: a body that was not taken runs right
  // into the header behind it.
  for (;;) {
    const std::string_view held(buffer_.data() + pos_, end_ - pos_);
    const size_t found = find_length_name(held);
    if (found != std::string_view::npos) {
      pos_ += found;
      return;
    }
    // Its first bytes may be at the end of what is held.
    pos_ += held.size() >= kSought ? held.size() - kSought + 1 : 0;
    if (!fill()) {
      pos_ = end_;
      return;
    }
  }
}

ReadOutcome MessageReader::next() {
  ReadOutcome outcome;
  if (lost_) {
    resynchronise();
    lost_ = false;
  }
  // The search for the next message begins at the byte behind where the fault began (the
  // rejected line, or the header block without a length), in it too: stray bytes or the
  // rest of a body whose length was counted short run straight into the next header.
  // `began`: where, as an offset from the start of the block.
  auto fault_from = [&](size_t began, std::string problem) {
    outcome.kind = ReadOutcome::Kind::fault;
    outcome.problem = std::move(problem);
    lost_ = true;
    if (mark_ != kNoMark && mark_ + began <= pos_) pos_ = mark_ + began + 1;
    mark_ = kNoMark;
    return outcome;
  };
  auto cut = [&](std::string problem) {
    mark_ = kNoMark;
    outcome.kind = ReadOutcome::Kind::end;
    outcome.problem = std::move(problem);
    return outcome;
  };

  uint64_t length = 0;
  bool have_length = false;
  bool any_line = false;
  std::string line;
  for (;;) {
    // The next line, without its LF and a CR in front of it.
    LineResult result = LineResult::line;
    bool too_long = false;
    line.clear();
    if (!any_line) mark_ = pos_;
    const size_t line_start = mark_ != kNoMark ? pos_ - mark_ : 0;
    for (;;) {
      const void* lf = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
      const size_t held =
          lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data()) : end_;
      if (held - pos_ > kMaxHeaderLine) {
        // Reported at once, whether its end is here or not: the search behind it then runs
        // through the line without keeping it.
        too_long = true;
        break;
      }
      if (lf != nullptr) {
        line.assign(buffer_.data() + pos_, held - pos_);
        pos_ = held + 1;
        break;
      }
      if (!fill()) {
        result = pos_ < end_ || any_line ? LineResult::cut : LineResult::end;
        break;
      }
    }
    if (result == LineResult::end) return outcome;
    if (result == LineResult::cut) return cut("the input ended inside a message header");
    // Offsets from the start of the block, which fill() may have moved.
    const size_t line_at = mark_ != kNoMark ? line_start : kNoMark;
    auto fault = [&](std::string problem) {
      return fault_from(line_at == kNoMark ? 0 : line_at, std::move(problem));
    };
    if (too_long) {
      // Its first byte passed over at least, so that the search moves on.
      if (mark_ == kNoMark) ++pos_;
      return fault("a header line is longer than " + std::to_string(kMaxHeaderLine) + " bytes");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      // Blank lines between messages are passed over.
      if (!any_line) continue;
      break;
    }
    any_line = true;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return fault("bad header line " + shown(line));
    const std::string_view name = trim(std::string_view(line).substr(0, colon));
    const std::string_view value = trim(std::string_view(line).substr(colon + 1));
    if (same_ignoring_case(name, kLengthName)) {
      uint64_t given = 0;
      if (!parse_length(value, given)) return fault("bad Content-Length " + shown(value));
      if (have_length && given != length) return fault("two different Content-Length headers");
      length = given;
      have_length = true;
    }
  }
  if (!have_length) return fault_from(0, "a message header without Content-Length");
  mark_ = kNoMark;

  if (length > limit_) {
    // Said at once, and the next header looked for behind this one, as after any other
    // fault: waiting for a length such as 10^12 would stall the session for good, and
    // a body that large is no message a client sends.
    outcome.kind = ReadOutcome::Kind::fault;
    outcome.problem = "a message of " + std::to_string(length) +
                      " bytes is larger than the limit of " + std::to_string(limit_) +
                      " bytes; its body is not read";
    lost_ = true;
    return outcome;
  }
  outcome.body.reserve(static_cast<size_t>(std::min<uint64_t>(length, kBlock)));
  uint64_t left = length;
  while (left > 0) {
    if (pos_ == end_ && !fill()) {
      outcome.body.clear();
      return cut("the input ended inside a message body");
    }
    const auto step = static_cast<size_t>(std::min<uint64_t>(left, end_ - pos_));
    outcome.body.append(buffer_.data() + pos_, step);
    pos_ += step;
    left -= step;
  }
  outcome.kind = ReadOutcome::Kind::message;
  return outcome;
}

}  // namespace kalvo::lsp
