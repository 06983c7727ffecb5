// The checks of kalvo-check: their names, whether they are on by default, and what each
// finds, in the order reports and rule lists use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kalvo {

enum class Check : uint8_t {
  overflow,
  line_length,
  tab_continuation,
  split_in_string,
  split_in_comment,
  long_line,
  cr_in_line,
  skipped_occurrence,
  rejected_definition,
  ignored_definition,
  duplicate_target,
  edit_in_comment,
  chained_synonym,
  inside_identifier,
  unused_synonym,
  sequence_field,
  byte_order_mark,
  bad_suppression,
  unused_suppression,
};

inline constexpr size_t kCheckCount = 19;

struct CheckInfo {
  std::string_view name;
  // On unless switched off; the others only with -Wall or their own -W option.
  bool on_by_default;
  // What would stop kalvo is an error, everything else a warning.
  bool is_error;
  // One sentence for rule lists (SARIF, --help).
  std::string_view summary;
};

const CheckInfo& check_info(Check check);

// The check of that name, or none.
std::optional<Check> find_check(std::string_view name);

// Which checks run; `overflow` always does.
struct CheckSet {
  std::array<bool, kCheckCount> on{};
  bool has(Check check) const { return on[static_cast<size_t>(check)]; }
  void set(Check check, bool value) { on[static_cast<size_t>(check)] = value; }
};

CheckSet default_checks();

}  // namespace kalvo
