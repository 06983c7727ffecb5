// The whole kalvo-check command, from its arguments to its exit status.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

namespace kalvo {

// Exit statuses: 0 nothing found, 1 findings, 2 a named file could not be read, 3 bad
// usage. The report goes to `out`, trouble with files and usage to `err`; `in` is read by
// --translate. `terminal`: whether `out` is one (findings then show their source line).
int run_check(const std::vector<std::string_view>& arguments, bool terminal, std::FILE* in,
              std::FILE* out, std::FILE* err);

}  // namespace kalvo
