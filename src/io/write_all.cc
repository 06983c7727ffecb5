/*
 * Loops on the POSIX write until the count reaches zero.
 */
#include "io/write_all.h"

#include <cerrno>

#include <unistd.h>

namespace kalvo {

int write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, bytes, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Going on here could loop forever, since n would not shrink.
    if (written == 0) return EIO;
    bytes += written;
    n -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace kalvo
