/*
 * Holds the table of checks and answers lookups in it by enum value and by name. A Check value
 * doubles as the row number here and as the index into CheckSet::on, so a cast is enough to go
 * from one to another. Nothing changes the table at run time.
 */
#include "check/check_names.h"

namespace kalvo {
namespace {

// Rows stand in the order of enum Check: a row out of place would give a check another one's name,
// default and severity without any compile error. A surplus row does not compile, but a missing
// one leaves an empty entry at the end, so change the enum, kCheckCount and this table together.
constexpr std::array<CheckInfo, kCheckCount> kChecks = {{
    {"overflow", true, true,
     "kalvo would stop at this line: a substitution or the splitting would pass column 255"},
    {"line-length", true, false,
     "an output line that kalvo changed has statement text past the line length"},
    {"tab-continuation", true, false,
     "the text behind a ';' begins with a digit 1 to 9, so its line becomes a continuation "
     "line"},
    {"split-in-string", true, false,
     "a ';' or '%' that kalvo splits at stands inside a character or Hollerith constant"},
    {"split-in-comment", true, false, "a ';' or '%' that kalvo splits at stands in a comment"},
    {"long-line", true, false, "the line is longer than 255 characters; the rest is dropped"},
    {"cr-in-line", true, false, "a CR inside the line drops the characters behind it"},
    {"skipped-occurrence", true, false,
     "a target still occurs after its synonym was applied: the search resumed behind a "
     "failed partial match"},
    {"rejected-definition", true, false, "kalvo rejects this line of the synonym file"},
    {"ignored-definition", true, false,
     "definition lines after line 100 of the synonym file are never read"},
    {"duplicate-target", true, false, "an earlier definition has the same target"},
    {"edit-in-comment", false, false, "a synonym replaced text in a comment"},
    {"chained-synonym", false, false,
     "a synonym holds the target of a later entry, which rewrites the inserted text"},
    {"inside-identifier", false, false, "a target was replaced inside a longer name or number"},
    {"unused-synonym", false, false, "a synonym replaces nothing in the checked files"},
    {"sequence-field", true, false,
     "kalvo moves a line's sequence field (columns 73 to 80) in front of the line length, or "
     "its statement text into the field"},
    {"byte-order-mark", true, false,
     "the source begins with a UTF-8 byte order mark, which kalvo takes as text of its first "
     "line"},
    {"bad-suppression", true, false,
     "a kalvo-check suppression names no check or is not written as one"},
    {"unused-suppression", false, false, "a kalvo-check suppression suppresses no finding"},
}};

}  // namespace

const CheckInfo& check_info(Check check) { return kChecks[static_cast<size_t>(check)]; }

// Compares the whole name, case included, with the hyphens of the table: "sequence-field" matches
// row 15 and becomes Check::sequence_field, while "sequence_field" finds nothing.
std::optional<Check> find_check(std::string_view name) {
  for (size_t k = 0; k < kChecks.size(); ++k) {
    if (kChecks[k].name == name) return static_cast<Check>(k);
  }
  return std::nullopt;
}

CheckSet default_checks() {
  CheckSet set;
  // Copies each row's default by index, which relies on CheckSet::on having the table's order and
  // size.
  for (size_t k = 0; k < kChecks.size(); ++k) set.on[k] = kChecks[k].on_by_default;
  return set;
}

}  // namespace kalvo
