#pragma once

namespace kalvo {

// A broken internal invariant: "Program damaged or internal program error.", stop 5000.
[[noreturn]] void internal_error();

}  // namespace kalvo
