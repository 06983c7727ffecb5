// How a run ends. Both stops show their closing text, finish the open record files and
// then leave by throwing Stop, which only main catches: it returns the status as the
// process exit status. Tests catch it to observe a stop in-process.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalvo {

struct Stop {
  int exit_status;
};

// The normal end: "Stop - Program terminated.", exit status 0.
[[noreturn]] void plain_stop();

// "Return code " and `digits`, exit status code mod 256.
[[noreturn]] void stop_with_code(int32_t code, std::string_view digits);

// The standard output stream failed: report on standard error, keep the files, status 1.
[[noreturn]] void stop_on_console_failure(int error_number);

}  // namespace kalvo
