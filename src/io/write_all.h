#pragma once

#include <cstddef>

namespace kalvo {

// Hands all n bytes to the file descriptor, going on after interrupted or partial
// writes. Returns 0, or the errno value of the write that failed (EIO when a write
// stored nothing without saying why).
int write_all(int fd, const char* bytes, size_t n);

}  // namespace kalvo
