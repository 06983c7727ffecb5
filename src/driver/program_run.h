#pragma once

namespace kalvo {

// The whole run, from the banner to the stop. Never returns: it leaves through Stop.
[[noreturn]] void run_program();

}  // namespace kalvo
