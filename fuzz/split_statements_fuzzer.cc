// Statement splitting of an arbitrary line with arbitrary marks and texts: the result is 0
// exactly when the expansion fits, the line holds the expansion's first 255 characters and
// behind them what it held, and the outcome depends on the line alone, not on what an
// earlier call left in the output area.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "editing/split_statements.h"
#include "fuzz_support.h"
#include "reference.h"

namespace {

struct Call {
  char separator;
  char break_mark;
  std::array<char, 3> separator_text;
  std::array<char, 2> break_text;
};

// The line on the heap at exactly its size, so a write behind column 255 is caught.
std::unique_ptr<kalvo::Line> split_copy(const kalvo::Line& line, const Call& call,
                                        int32_t& result) {
  auto copy = std::make_unique<kalvo::Line>(line);
  result = kalvo::split_statements(*copy, call.separator, call.break_mark, call.separator_text,
                                   call.break_text);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Seven bytes of marks and texts, then the line; a first byte below 128 keeps the run's
  // own marks and texts, so most inputs test what the run does.
  if (size < 8) return 0;
  Call call{';', '%', {'\r', '\n', '\t'}, {'\r', '\n'}};
  if (data[0] >= 128) {
    call.separator = static_cast<char>(data[1]);
    call.break_mark = static_cast<char>(data[2]);
    std::memcpy(call.separator_text.data(), data + 3, 3);
    std::memcpy(call.break_text.data(), data + 6, 2);
  }
  data += 8;
  size -= 8;
  // Short inputs are padded with blanks, or with NULs when the input is odd-sized.
  kalvo::Line line;
  line.fill(size % 2 == 1 ? '\0' : ' ');
  std::memcpy(line.data(), data, std::min<size_t>(size, line.size()));

  const std::string text = kalvo::reference::text_of({line.data(), line.size()});
  const std::string expansion =
      kalvo::reference::split(text, call.separator, call.break_mark,
                              {call.separator_text.data(), 3}, {call.break_text.data(), 2});

  int32_t result = -7;
  const auto once = split_copy(line, call, result);
  FUZZ_CHECK(result == (expansion.size() <= kalvo::reference::kWidth ? 0 : 1));
  const size_t kept = std::min(expansion.size(), line.size());
  FUZZ_CHECK(std::memcmp(once->data(), expansion.data(), kept) == 0);
  FUZZ_CHECK(std::memcmp(once->data() + kept, line.data() + kept, line.size() - kept) == 0);

  // Another line through the output area in between; then the same call again.
  kalvo::Line other;
  other.fill(';');
  int32_t ignored = 0;
  (void)split_copy(other, Call{';', '%', {'#', '#', '#'}, {'#', '#'}}, ignored);
  int32_t again = -7;
  const auto twice = split_copy(line, call, again);
  FUZZ_CHECK(again == result);
  FUZZ_CHECK(*twice == *once);
  return 0;
}
