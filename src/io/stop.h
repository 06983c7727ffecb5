// How a run ends. Both stops show their closing text, finish the open record files and
// then leave by throwing Stop, which only main catches: it returns the status as the
// process exit status. Tests catch it to observe a stop in-process. kalvo's main has the
// stops end the process at once instead, with the same status: unwinding the frames of a
// run costs more than the whole reading of a short source.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalvo {

struct Stop {
  int exit_status;
};

// From now on every stop ends the process with std::exit (the files finished, the
// status as exit status) instead of throwing Stop. For main only.
void end_stops_with_exit();

// The normal end: "Stop - Program terminated.", exit status 0.
[[noreturn]] void plain_stop();

// "Return code " and `digits`, exit status code mod 256.
[[noreturn]] void stop_with_code(int32_t code, std::string_view digits);

// The standard output stream failed: report on standard error, keep the files, status 1.
[[noreturn]] void stop_on_console_failure(int error_number);

}  // namespace kalvo
