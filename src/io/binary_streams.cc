/*
 * Sets Windows descriptors 0 to 2 to binary mode, affecting only later reads and writes.
 */
#include "io/binary_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kalvo {

void set_binary_standard_streams() {
#ifdef _WIN32
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
#endif
}

}  // namespace kalvo
