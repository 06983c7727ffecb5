#include "lsp/rpc/message_bounds.h"

namespace kalvo::lsp {

// (nlohmann's parser callback, which is given the depth, makes parsing quadratic in the
// number of objects of an array.)
std::string beyond_bounds(std::string_view body) {
  int depth = 0;
  size_t values = 0;
  bool in_string = false;
  for (size_t k = 0; k < body.size(); ++k) {
    const char c = body[k];
    if (in_string) {
      if (c == '\\') {
        ++k;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMaxDepth) {
          return "the message nests arrays and objects deeper than " + std::to_string(kMaxDepth) +
                 " levels";
        }
        [[fallthrough]];
      case ',':
        if (++values > kMaxValues) {
          return "the message holds more than " + std::to_string(kMaxValues) + " values";
        }
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace kalvo::lsp
