#include "check/build_output_map.h"

#include <memory>

namespace kalvo {

IoStatus build_output_map(RecordFile& input, const SynonymTable& table, KalvoOutput& output,
                          OutputLineSink* lines) {
  // Only the pipeline runs: no check looks at the lines.
  CheckSettings settings;
  settings.checks = CheckSet{};
  const auto checker = std::make_unique<InputChecker>(table, settings);
  return checker->check(input, 0, nullptr, &output, lines);
}

}  // namespace kalvo
