#include "io/console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

#include "io/stop.h"
#include "io/write_all.h"

namespace kalvo {
namespace {

ConsoleState g_console;

// Room for the longest carriage-control sequence in front of a record's text.
constexpr size_t kPrefixRoom = 8;
constexpr size_t kRecordCapacity = 2048;

// One record under construction: its characters from character 1 (the carriage control)
// on, with room in front for the bytes that the carriage control turns into.
class RecordBuffer {
 public:
  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  // Characters beyond the capacity are dropped; no record of this program comes near it.
  void append(const char* text, size_t n) {
    n = std::min(n, kRecordCapacity - size_);
    std::memcpy(bytes_.data() + kPrefixRoom + size_, text, n);
    size_ += n;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void append_repeated(char c, size_t n) {
    n = std::min(n, kRecordCapacity - size_);
    std::memset(bytes_.data() + kPrefixRoom + size_, c, n);
    size_ += n;
  }
  // Writes the record: the carriage-control bytes, then characters 2 to the end, in one
  // write call.
  void emit() {
    const char control = size_ > 0 ? bytes_[kPrefixRoom] : ' ';
    std::string_view prefix;
    switch (control) {
      case '0':
        prefix = g_console.line_open ? "\r\n\r\n" : "\r\n";
        break;
      case '+':
        prefix = "\r";
        break;
      case '1':
        prefix = "\r\n\f\b \r";
        break;
      default:
        prefix = g_console.line_open ? "\r\n" : "";
        break;
    }
    // The prefix takes the place of character 1, right in front of character 2.
    char* start = bytes_.data() + kPrefixRoom + 1 - prefix.size();
    for (size_t i = 0; i < prefix.size(); ++i) start[i] = prefix[i];
    const size_t length = prefix.size() + (size_ > 0 ? size_ - 1 : 0);
    g_console.line_open = true;
    if (const int error = write_all(g_console.fd, start, length); error != 0) {
      stop_on_console_failure(error);
    }
  }

 private:
  std::array<char, kPrefixRoom + kRecordCapacity> bytes_;
  size_t size_ = 0;
};

RecordBuffer g_record;

// The decimal digits of value, a minus sign in front when negative.
size_t format_integer(int64_t value, std::array<char, 24>& out) {
  std::array<char, 24> reversed;
  size_t n = 0;
  // Work on the negative magnitude so that the most negative value has no overflow.
  int64_t rest = value < 0 ? value : -value;
  do {
    reversed[n++] = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (n > 0) out[length++] = reversed[--n];
  return length;
}

void append_right_justified(std::string_view text, int32_t width) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (text.size() > w) {
    g_record.append_repeated('*', w);
    return;
  }
  g_record.append_repeated(' ', w - text.size());
  g_record.append(text);
}

// 10 to the power n, the double nearest to it as pow gives it for |n| <= 22 (where the
// powers are exact and a division by one rounds once), without the maths library: the
// programs need it for nothing else, and loading it costs every run its start-up.
double power_of_ten(int32_t n) {
  static constexpr std::array<double, 23> kExact = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int64_t magnitude = n < 0 ? -int64_t{n} : int64_t{n};
  double power = kExact[static_cast<size_t>(std::min<int64_t>(magnitude, 22))];
  // Past 1e308 the power is infinite, and stays so.
  for (int64_t i = 22; i < std::min<int64_t>(magnitude, 400); ++i) power *= 10.0;
  return n < 0 ? 1.0 / power : power;
}

// Fixed point with `decimals` digits behind the point, rounded half up.
size_t format_real(double value, int32_t decimals, std::array<char, 64>& out) {
  const bool negative = value < 0;
  const double scale = power_of_ten(decimals);
  const double scaled = std::floor(std::fabs(value) * scale + 0.5);
  if (!std::isfinite(scaled) || scaled > 1e18) return out.size() + 1;  // does not fit anything
  auto units = static_cast<int64_t>(scaled);
  std::array<char, 24> digits;
  size_t n = format_integer(units, digits);
  // Make sure there is a digit in front of the point.
  size_t length = 0;
  if (negative && units != 0) out[length++] = '-';
  const auto d = static_cast<size_t>(std::max(decimals, 0));
  if (n <= d) {
    out[length++] = '0';
    if (d > 0) out[length++] = '.';
    for (size_t i = n; i < d; ++i) out[length++] = '0';
    for (size_t i = 0; i < n; ++i) out[length++] = digits[i];
    return length;
  }
  for (size_t i = 0; i < n - d; ++i) out[length++] = digits[i];
  if (d > 0) out[length++] = '.';
  for (size_t i = n - d; i < n; ++i) out[length++] = digits[i];
  return length;
}

}  // namespace

ConsoleState& console_state() { return g_console; }

void write_console_unchecked(std::string_view bytes) {
  (void)write_all(g_console.fd, bytes.data(), bytes.size());
}

void write_console_record(std::string_view record) {
  g_record.clear();
  g_record.append(record);
  g_record.emit();
}

void write_console_overprint(std::string_view bytes) {
  g_console.line_open = true;
  // Once a record: the call itself, and write_all only for what one call did not take.
  const ssize_t written = ::write(g_console.fd, bytes.data(), bytes.size());
  if (written == static_cast<ssize_t>(bytes.size())) return;
  int error = 0;
  if (written < 0 && errno != EINTR) {
    error = errno;
  } else if (written == 0) {
    error = EIO;
  } else {
    const size_t done = written > 0 ? static_cast<size_t>(written) : 0;
    error = write_all(g_console.fd, bytes.data() + done, bytes.size() - done);
  }
  if (error != 0) stop_on_console_failure(error);
}

void write_console_formatted(std::initializer_list<Edit> format) {
  g_record.clear();
  size_t skipped = 0;  // columns passed over by nX and not yet filled
  auto fill_skip = [&] {
    g_record.append_repeated(' ', skipped);
    skipped = 0;
  };
  for (const Edit& edit : format) {
    switch (edit.kind) {
      case Edit::Kind::skip:
        skipped += static_cast<size_t>(std::max(edit.width, 0));
        break;
      case Edit::Kind::literal:
      case Edit::Kind::text:
        fill_skip();
        g_record.append(edit.text);
        break;
      case Edit::Kind::text_width: {
        fill_skip();
        const size_t w = static_cast<size_t>(std::max(edit.width, 0));
        if (edit.text.size() < w) g_record.append_repeated(' ', w - edit.text.size());
        g_record.append(edit.text.substr(0, w));
        break;
      }
      case Edit::Kind::integer: {
        fill_skip();
        std::array<char, 24> digits;
        const size_t n = format_integer(edit.integer, digits);
        append_right_justified({digits.data(), n}, edit.width);
        break;
      }
      case Edit::Kind::real: {
        fill_skip();
        std::array<char, 64> text;
        const size_t n = format_real(edit.real, edit.decimals, text);
        if (n > text.size()) {
          g_record.append_repeated('*', static_cast<size_t>(std::max(edit.width, 0)));
        } else {
          append_right_justified({text.data(), n}, edit.width);
        }
        break;
      }
    }
  }
  // Skipped columns at the very end of a record write nothing.
  g_record.emit();
}

void write_console_list(std::initializer_list<ListItem> items) {
  constexpr int32_t kRoom = 79;
  constexpr int32_t kIntegerWidth = 11;
  g_record.clear();
  g_record.append(" ", 1);
  int32_t room = kRoom;
  bool after_integer = false;
  for (const ListItem& item : items) {
    if (item.is_integer) {
      std::array<char, 24> digits;
      const size_t n = format_integer(item.integer, digits);
      const int32_t width = kIntegerWidth + (after_integer ? 1 : 0);
      g_record.append_repeated(' ', static_cast<size_t>(width) - std::min<size_t>(n, width));
      g_record.append(digits.data(), n);
      room -= width;
      after_integer = true;
      continue;
    }
    after_integer = false;
    std::string_view rest = item.text;
    // A text that reaches the end of the room is cut there and goes on in a new record.
    while (static_cast<int64_t>(rest.size()) >= room) {
      const size_t fits = static_cast<size_t>(std::max(room, 0));
      g_record.append(rest.data(), fits);
      rest.remove_prefix(fits);
      g_record.emit();
      g_record.clear();
      g_record.append(" ", 1);
      room = kRoom;
    }
    g_record.append(rest);
    room -= static_cast<int32_t>(rest.size());
  }
  g_record.emit();
}

}  // namespace kalvo
