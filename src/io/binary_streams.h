#pragma once

namespace kalvo {

// Standard input, output and error carry their bytes as they are: on Windows no LF turns
// into CR LF and no Ctrl-Z ends a read; elsewhere they already do, and this does nothing.
void set_binary_standard_streams();

}  // namespace kalvo
