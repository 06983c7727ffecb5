#include "lsp/features/output_lines.h"

#include <algorithm>

namespace kalvo::lsp {

std::string_view output_line(const KalvoOutput& output, int64_t line) {
  const OutputMap& map = output.map;
  const auto k = static_cast<size_t>(line - 1);
  // Each output line has one byte for each of its columns in the map, and CR LF behind.
  const auto begin = static_cast<size_t>(map.first_column[k]) + 2 * k;
  const auto length = static_cast<size_t>(map.first_column[k + 1] - map.first_column[k]);
  return std::string_view(output.text).substr(begin, length);
}

OutputLines output_lines_of(const KalvoOutput& output, int64_t record) {
  const auto& records = output.map.record_of_line;
  const auto range = std::equal_range(records.begin(), records.end(), record);
  return {range.first - records.begin() + 1, range.second - records.begin() + 1};
}

}  // namespace kalvo::lsp
