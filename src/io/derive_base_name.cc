#include <algorithm>
#include <string_view>

#include "io/derive_base_name.h"

namespace kalvo {

// Case matters: PROG.KVX keeps its capitals and gains ".kvx" behind them.
int32_t derive_base_name(const Line& argument) {
  int32_t n = trimmed_length(argument);
  const int32_t bound = n - 3;
  for (int32_t i = 1; i <= bound; ++i) {
    if (std::string_view(argument.data() + i - 1, 4) == ".kvx") {
      n = std::max(1, i - 1);
      break;
    }
  }
  return n;
}

}  // namespace kalvo
