// The whole kalvo-lsp command, from its arguments to its exit status.
#pragma once

#include <string_view>
#include <vector>

namespace kalvo::lsp {

// Exit statuses: 0 after shutdown and exit, 1 on exit without shutdown or at the end of
// the input, 2 on bad usage. Messages are read from standard input and written to
// standard output; the log goes to standard error.
int run_server(const std::vector<std::string_view>& arguments);

}  // namespace kalvo::lsp
