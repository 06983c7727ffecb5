/*
 * Writes a console message, then leaves through stop_with_code, which does not return.
 */
#include "io/internal_error.h"

#include "io/console.h"
#include "io/stop.h"

namespace kalvo {

void internal_error() {
  write_console_list({"Program damaged or internal program error."});
  stop_with_code(5000, "5000");
}

}  // namespace kalvo
