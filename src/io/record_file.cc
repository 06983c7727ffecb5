#include "io/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/write_all.h"

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace kalvo {
namespace {

// The files open at the moment, so that a stop can finish them. The run never has more
// than two open at once.
std::array<RecordFile*, 4> g_open_files{};

void register_open(RecordFile& file) {
  for (RecordFile*& slot : g_open_files) {
    if (slot == nullptr) {
      slot = &file;
      return;
    }
  }
}

void unregister(RecordFile& file) {
  for (RecordFile*& slot : g_open_files) {
    if (slot == &file) slot = nullptr;
  }
}

// Blanks at both ends of a file name are not part of it; the rest is used whole, since
// cutting it could make the input and the output name one file.
IoStatus form_name(RecordFile& file, std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return ENOENT;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() >= file.name.size()) return ENAMETOOLONG;
  if (name.find('\0') != std::string_view::npos) return ENOENT;
  std::memcpy(file.name.data(), name.data(), name.size());
  file.name[name.size()] = '\0';
  return 0;
}

void reset(RecordFile& file, int fd, bool cut_before_first_write) {
  file.fd = fd;
  file.cut_before_first_write = cut_before_first_write;
  file.pos = 0;
  file.end = 0;
  file.at_eof = false;
  file.writing = false;
  register_open(file);
}

// A file only read is opened read-only first: a descriptor open for writing counts as a
// change of the file when it closes (inotify's IN_CLOSE_WRITE), to file watchers among
// others. A file that can be read opens for reading either way; one that cannot falls
// through to write-only and fails at its first read either way.
constexpr std::array<int, 3> kReadingModes = {O_RDONLY, O_RDWR, O_WRONLY};
// A file to be written: read and write if it allows it, else read only (its first write
// fails), else write only.
constexpr std::array<int, 3> kWritingModes = {O_RDWR, O_RDONLY, O_WRONLY};

// The first of `modes` that the file allows.
IoStatus open_in_first_mode(RecordFile& file, const std::array<int, 3>& modes,
                            bool cut_before_first_write) {
  int error = 0;
  for (const int mode : modes) {
    const int fd = ::open(file.name.data(), mode | O_CLOEXEC | O_BINARY);
    if (fd >= 0) {
      reset(file, fd, cut_before_first_write);
      return 0;
    }
    error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) break;
  }
  return error != 0 ? error : EIO;
}

IoStatus fill_buffer(RecordFile& file) {
  if (file.in_memory) {
    const size_t n =
        std::min({file.memory_left, std::clamp<size_t>(file.read_size, 1, file.buffer.size())});
    std::memcpy(file.buffer.data(), file.memory, n);
    file.memory += n;
    file.memory_left -= n;
    file.pos = 0;
    file.end = n;
    file.at_eof = n == 0;
    return 0;
  }
  for (;;) {
    const ssize_t got = ::read(file.fd, file.buffer.data(),
                               std::clamp<size_t>(file.read_size, 1, file.buffer.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    file.pos = 0;
    file.end = static_cast<size_t>(got);
    file.at_eof = got == 0;
    return 0;
  }
}

// Hands the held-back records to the file. They are gone from the buffer either way:
// a block that could not be written is lost.
IoStatus write_out(RecordFile& file) {
  const int error = write_all(file.fd, file.buffer.data(), file.end);
  file.end = 0;
  return error;
}

bool is_filler(char c) { return c == '\x1a' || c == '\0'; }

// The line receives `take` bytes from `data` and blanks behind them. Sixteen columns at a
// time: all of them blanks first, then the data over them, the last chunk of it blended
// with the blanks; no store reaches behind column 255. `data` must have 255 readable
// bytes, of which only the first `take` matter.
// Inlined into each form of read_record, so that each keeps the copy in its own loop.
[[gnu::always_inline]] inline void fill_line(Line& line, const char* data, size_t take) {
#if defined(__SSE2__)
  constexpr size_t kLastChunk = kLineWidth - 16;
  char* const out = line.data();
  const __m128i blanks = _mm_set1_epi8(' ');
#pragma GCC unroll 16
  for (size_t i = 0; i < kLastChunk; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blanks);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kLastChunk), blanks);
  size_t i = 0;
  for (; i + 16 <= take; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
  }
  if (i < take) {
    const size_t at = std::min(i, kLastChunk);
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keep = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(take - at)));
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                     _mm_or_si128(_mm_and_si128(keep, chunk), _mm_andnot_si128(keep, blanks)));
  }
#else
  std::memcpy(line.data(), data, take);
  std::memset(line.data() + take, ' ', kLineWidth - take);
#endif
}

}  // namespace

IoStatus open_existing(RecordFile& file, std::string_view name) {
  if (file.fd >= 0) return EBUSY;
  if (const IoStatus status = form_name(file, name); status != 0) return status;
  return open_in_first_mode(file, kReadingModes, false);
}

IoStatus open_memory(RecordFile& file, std::string_view bytes, std::string_view name) {
  if (file.fd >= 0 || file.in_memory) return EBUSY;
  if (name.size() >= file.name.size()) name = name.substr(0, file.name.size() - 1);
  std::memcpy(file.name.data(), name.data(), name.size());
  file.name[name.size()] = '\0';
  file.in_memory = true;
  file.memory = bytes.data();
  file.memory_left = bytes.size();
  file.pos = 0;
  file.end = 0;
  file.at_eof = false;
  file.writing = false;
  file.cut_before_first_write = false;
  return 0;
}

IoStatus open_or_create(RecordFile& file, std::string_view name) {
  if (file.fd >= 0) return EBUSY;
  if (const IoStatus status = form_name(file, name); status != 0) return status;
  const IoStatus status = open_in_first_mode(file, kWritingModes, true);
  if (status != ENOENT) return status;
  const int fd = ::open(file.name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_BINARY, 0666);
  if (fd < 0) return errno;
  reset(file, fd, false);
  return 0;
}

namespace {

#if defined(__SSE2__)
// Columns `from` up to `to` (not included, at most 255) become blanks, sixteen at a time; the
// last chunk that would pass column 255 is put at column 240. Only the short record's scan
// below uses it, which is there with SSE2 alone.
[[gnu::always_inline]] inline void blank_columns(Line& line, size_t from, size_t to) {
  constexpr size_t kLastChunk = kLineWidth - 16;
  const __m128i blanks = _mm_set1_epi8(' ');
  for (size_t i = from; i < to; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line.data() + std::min(i, kLastChunk)), blanks);
  }
}
#endif

// The short record that nearly every one is: lying whole in the block, beginning with data
// and ending with CR LF or LF within its first 240 columns. The scan for its end moves each
// chunk of sixteen columns to the line as it goes, so that no store passes column 255.
// Behind column `filled` the line already holds only blanks, so only the columns up to it
// that the data does not fill are blanked. False, with nothing known of the line, for any
// other record: the general way then sets every column again.
template <bool kChecked>
[[gnu::always_inline]] inline bool take_short_record(RecordFile& file, Line& line, int32_t& columns,
                                                     size_t filled) {
#if defined(__SSE2__)
  constexpr size_t kTaken = kLineWidth - 15;
  const char* const p = file.buffer.data() + file.pos;
  // Unchecked, the block holds 240 bytes of the file from the record's start on.
  const size_t avail = file.end - file.pos;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  char* const out = line.data();
  for (size_t i = 0; i < kTaken && (!kChecked || i < avail); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), chunk);
    auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
    // Checked, the bytes behind `end` are not looked at.
    if (kChecked && avail - i < 16) hits &= (1u << (avail - i)) - 1;
    if (hits == 0) continue;
    const size_t stop = i + static_cast<size_t>(__builtin_ctz(hits));
    // A CR with anything but an LF right behind it is left to the general way.
    size_t end_of_record = stop;
    if (p[stop] == '\r') {
      if (stop + 1 == avail || p[stop + 1] != '\n') return false;
      end_of_record = stop + 1;
    }
    blank_columns(line, stop, std::max(i + 16, filled));
    file.pos += end_of_record + 1;
    columns = static_cast<int32_t>(stop);
    return true;
  }
#else
  (void)file;
  (void)line;
  (void)columns;
  (void)filled;
#endif
  return false;
}

// `info` is only looked at when kInfo is set: kalvo's own reading, which wants none, pays
// nothing for it.
template <bool kInfo>
[[gnu::always_inline]] inline IoStatus read_record_into(RecordFile& file, Line& line,
                                                        int32_t& columns,
                                                        [[maybe_unused]] RecordInfo* info) {
  if (file.fd < 0 && !file.in_memory) return EBADF;

  // A record that lies whole in the block, begins with data and ends with its LF: one scan
  // finds where its data ends, and that is all there is to do.
  if (file.pos < file.end && !is_filler(file.buffer[file.pos])) {
    const char* const p = file.buffer.data() + file.pos;
    const char* const end = file.buffer.data() + file.end;
    // The data ends at the first CR or LF; the record at the LF, mostly right behind a CR.
    if (const char* stop = find_either(p, end, '\r', '\n')) {
      const char* lf = stop;
      if (*stop == '\r') {
        lf = stop + 1 < end && stop[1] == '\n' ? stop + 1
                                               : static_cast<const char*>(std::memchr(
                                                     stop, '\n', static_cast<size_t>(end - stop)));
      }
      if (lf != nullptr) {
        const size_t take = std::min<size_t>(static_cast<size_t>(stop - p), kLineWidth);
        if (file.buffer.data() + file.buffer.size() - p >= kLineWidth) {
          fill_line(line, p, take);
        } else {
          std::memcpy(line.data(), p, take);
          std::memset(line.data() + take, ' ', kLineWidth - take);
        }
        file.pos = static_cast<size_t>(lf + 1 - file.buffer.data());
        columns = static_cast<int32_t>(take);
        if constexpr (kInfo) {
          info->data_length = stop - p;
          info->cr_column = 0;
          for (const char* q = stop; q < lf; ++q) {
            if (*q != '\r' && !is_filler(*q)) {
              info->cr_column = stop - p + 1;
              break;
            }
          }
        }
        return 0;
      }
    }
  }

  // A run of Ctrl-Z and NUL bytes that reaches the end of the file is no data, so before
  // the line is touched make sure something else follows such a run. What of it spans
  // whole blocks is held here (as much as a line can take).
  std::array<char, kLineWidth> held;
  int32_t col = 0;
  int64_t data_length = 0;
  for (;;) {
    if (file.pos == file.end) {
      if (file.at_eof) return -1;
      if (const IoStatus status = fill_buffer(file); status != 0) return status;
      if (file.at_eof) return -1;
    }
    const char* p = file.buffer.data() + file.pos;
    const size_t n = file.end - file.pos;
    size_t fillers = 0;
    while (fillers < n && is_filler(p[fillers])) ++fillers;
    if (fillers < n) break;
    const size_t take = std::min<size_t>(n, static_cast<size_t>(kLineWidth - col));
    std::memcpy(held.data() + col, p, take);
    col += static_cast<int32_t>(take);
    data_length += static_cast<int64_t>(n);
    file.pos = file.end;
  }
  if (col > 0) std::memcpy(line.data(), held.data(), static_cast<size_t>(col));

  bool in_data = true;  // no CR met yet: bytes still belong to the record's data
  int64_t trailing_fillers = 0;
  // Behind the CR: whether a byte other than CR, Ctrl-Z or NUL was dropped.
  [[maybe_unused]] bool dropped = false;
  for (;;) {
    if (file.pos == file.end) {
      if (!file.at_eof) {
        if (const IoStatus status = fill_buffer(file); status != 0) return status;
      }
      if (file.at_eof) {
        // The record ends with the file; drop a run of fillers at its end from the data.
        if (in_data) {
          const int64_t real = data_length - trailing_fillers;
          if (real < col) col = static_cast<int32_t>(std::max<int64_t>(real, 0));
          data_length = std::max<int64_t>(real, 0);
        }
        break;
      }
      continue;
    }
    const char* p = file.buffer.data() + file.pos;
    const size_t n = file.end - file.pos;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const size_t upto = lf != nullptr ? static_cast<size_t>(lf - p) : n;
    size_t behind = 0;  // where bytes behind a CR begin in this block
    if (in_data) {
      const auto* cr = static_cast<const char*>(std::memchr(p, '\r', upto));
      const size_t data = cr != nullptr ? static_cast<size_t>(cr - p) : upto;
      const size_t take = std::min<size_t>(data, static_cast<size_t>(kLineWidth - col));
      std::memcpy(line.data() + col, p, take);
      col += static_cast<int32_t>(take);
      data_length += static_cast<int64_t>(data);
      if (cr != nullptr) in_data = false;
      behind = data;
    }
    if constexpr (kInfo) {
      if (!in_data) {
        for (size_t k = behind; k < upto && !dropped; ++k) {
          dropped = p[k] != '\r' && !is_filler(p[k]);
        }
      }
    }
    if (lf != nullptr) {
      file.pos += upto + 1;
      break;
    }
    size_t fillers = 0;
    while (fillers < upto && is_filler(p[upto - 1 - fillers])) ++fillers;
    trailing_fillers = fillers == upto ? trailing_fillers + static_cast<int64_t>(fillers)
                                       : static_cast<int64_t>(fillers);
    file.pos = file.end;
  }
  std::memset(line.data() + col, ' ', static_cast<size_t>(kLineWidth - col));
  columns = col;
  if constexpr (kInfo) {
    info->data_length = data_length;
    info->cr_column = dropped ? data_length + 1 : 0;
  }
  return 0;
}

// Out of line, so that the short record's way needs few registers.
[[gnu::noinline]] IoStatus read_any_record(RecordFile& file, Line& line, int32_t& columns) {
  return read_record_into<false>(file, line, columns, nullptr);
}

}  // namespace

IoStatus read_record(RecordFile& file, Line& line, int32_t& columns, int32_t filled) {
  // A closed file has nothing in its block.
  if (file.pos < file.end && !is_filler(file.buffer[file.pos])) {
    const auto blank_to = static_cast<size_t>(std::clamp(filled, 0, kLineWidth));
    const bool taken = file.end - file.pos >= kLineWidth - 15
                           ? take_short_record<false>(file, line, columns, blank_to)
                           : file.buffer.size() - file.pos >= kLineWidth - 15 &&
                                 take_short_record<true>(file, line, columns, blank_to);
    if (taken) return 0;
  }
  return read_any_record(file, line, columns);
}

IoStatus read_record(RecordFile& file, Line& line, int32_t& columns) {
  return read_record(file, line, columns, kLineWidth);
}

IoStatus read_record(RecordFile& file, Line& line, int32_t& columns, RecordInfo& info) {
  return read_record_into<true>(file, line, columns, &info);
}

IoStatus read_record(RecordFile& file, Line& line) {
  int32_t columns = 0;
  return read_record(file, line, columns);
}

namespace {

[[gnu::noinline]] IoStatus write_any_record(RecordFile& file, const Line& text, int32_t n) {
  if (file.fd < 0) return EBADF;
  if (file.cut_before_first_write) {
    // An existing output file keeps its content until the first record replaces it.
    if (::ftruncate(file.fd, 0) != 0) return errno;
    file.cut_before_first_write = false;
  }
  file.writing = true;
  const auto length = static_cast<size_t>(std::clamp(n, 0, kLineWidth));
  if (file.end + length + 2 > file.buffer.size()) {
    if (const IoStatus status = write_out(file); status != 0) return status;
  }
  char* const out = file.buffer.data() + file.end;
#if defined(__SSE2__)
  // Sixteen columns at a time where the buffer has room for all 255 behind the records held
  // back: what the last chunk brings beyond the text is overwritten by the line end and the
  // next record. The chunk that would pass column 255 is taken from column 240 on.
  if (file.buffer.size() - file.end >= kLineWidth) {
    constexpr size_t kLastChunk = kLineWidth - 16;
    for (size_t i = 0; i < length; i += 16) {
      const size_t at = std::min(i, kLastChunk);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)));
    }
  } else {
    std::memcpy(out, text.data(), length);
  }
#else
  std::memcpy(out, text.data(), length);
#endif
  file.buffer[file.end + length] = '\r';
  file.buffer[file.end + length + 1] = '\n';
  file.end += length + 2;
  return 0;
}

}  // namespace

IoStatus write_record(RecordFile& file, const Line& text, int32_t n) {
#if defined(__SSE2__)
  // Nearly every record: a file already being written, a text of at most 240 columns, and
  // room in the buffer for 256 bytes. The chunks then read only columns of the line, and
  // what the last one brings beyond the text is overwritten by the line end and the next
  // record.
  constexpr int32_t kWhole = kLineWidth - 15;
  if (file.writing && file.fd >= 0 && n >= 0 && n <= kWhole &&
      file.buffer.size() - file.end > kLineWidth) {
    char* const out = file.buffer.data() + file.end;
    const auto length = static_cast<size_t>(n);
    for (size_t i = 0; i < length; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)));
    }
    out[length] = '\r';
    out[length + 1] = '\n';
    file.end += length + 2;
    return 0;
  }
#endif
  return write_any_record(file, text, n);
}

IoStatus close_file(RecordFile& file) {
  if (file.in_memory) {
    file.in_memory = false;
    file.memory = nullptr;
    file.memory_left = 0;
    file.pos = file.end = 0;
    return 0;
  }
  if (file.fd < 0) return 0;
  // Only a file being written holds records back; a read buffer is simply dropped.
  IoStatus status = 0;
  if (file.writing && file.end > 0) status = write_out(file);
  if (::close(file.fd) != 0 && status == 0 && errno != EINTR) status = errno;
  file.fd = -1;
  file.pos = file.end = 0;
  unregister(file);
  return status;
}

bool finish_files() {
  bool all_finished = true;
  for (RecordFile* file : g_open_files) {
    if (file == nullptr) continue;
    if (const IoStatus status = close_file(*file); status != 0) {
      std::fprintf(stderr, "kalvo: error writing file %s: %s\n", file->name.data(),
                   std::strerror(status));
      all_finished = false;
    }
  }
  return all_finished;
}

}  // namespace kalvo
