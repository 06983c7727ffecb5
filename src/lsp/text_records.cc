/*
 * Copies a text into an anonymous memory file and opens that as a record file, so that it is read
 * like a file on disk.
 */
#include "lsp/text_records.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kalvo::lsp {

IoStatus open_text(RecordFile& file, std::string_view text) {
  // An anonymous file in memory, opened afresh through its /proc name.
  const int fd = memfd_create("kalvo-lsp-text", MFD_CLOEXEC);
  if (fd < 0) return errno;
  IoStatus status = 0;
  for (size_t done = 0; done < text.size() && status == 0;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) status = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // The writes left fd's offset at the end; this separate opening starts at 0 and outlives fd.
  if (status == 0) status = open_existing(file, "/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  return status;
}

}  // namespace kalvo::lsp
