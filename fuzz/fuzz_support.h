// What the fuzz targets share: a failed property aborts with a message (libFuzzer then
// keeps the input), and memory files stand in for the console and the files read.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kalvo::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::kalvo::fuzz::fail(__FILE__, __LINE__, #condition))

// An anonymous file in memory; its /proc name opens it afresh with its own offset.
inline int memory_file(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

inline std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Empties the file and puts the descriptor's offset back to its start.
inline void clear(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
}

inline void set_content(int fd, std::string_view bytes) {
  clear(fd);
  if (!bytes.empty() &&
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
}

inline std::string content(int fd) {
  std::string out;
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, chunk, sizeof chunk, at);
    if (got <= 0) break;
    out.append(chunk, static_cast<size_t>(got));
    at += got;
  }
  return out;
}

}  // namespace kalvo::fuzz
