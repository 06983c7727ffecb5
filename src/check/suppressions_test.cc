#include "check/suppressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvo {
namespace {

// A parse written out: the word, "NAME@COLUMN" for each name, "!WHAT@COLUMN:TEXT" for each
// fault, and the reason.
std::string described(const ParsedSuppression& p) {
  if (!p.is_suppression) return "no suppression";
  constexpr const char* kWords[] = {"disable-next-line", "disable", "enable"};
  std::string out = kWords[static_cast<int>(p.word)];
  for (const ParsedSuppression::Name& name : p.names) {
    out += " " + std::string(check_info(name.check).name) + "@" + std::to_string(name.column);
  }
  for (const ParsedSuppression::Bad& bad : p.bad) {
    out += " !" + std::to_string(static_cast<int>(bad.what)) + "@" + std::to_string(bad.column) +
           ":" + std::string(bad.text);
  }
  if (!p.reason.empty()) out += " | " + std::string(p.reason);
  return out;
}

TEST(Suppressions, ParsesTheLinesThatHoldOne) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"*: kalvo-check: disable-next-line line-length", "disable-next-line line-length@35"},
      {"*:kalvo-check:disable line-length , split-in-string,long-line",
       "disable line-length@23 split-in-string@37 long-line@53"},
      {"*:\tkalvo-check: enable cr-in-line -- fixed in 2026 ",
       "enable cr-in-line@24 | fixed in 2026"},
      {"*: kalvo-check: disable-next-line line-length cut at 72 on purpose",
       "disable-next-line line-length@35 | cut at 72 on purpose"},
      // Names that are no check, or none at all, are faults; the others stand.
      {"*: kalvo-check: disable-next-line line-lenght,long-line",
       "disable-next-line long-line@47 !0@35:line-lenght"},
      {"*: kalvo-check: disable-next-line", "disable-next-line !1@34:"},
      {"*: kalvo-check: disable line-length,", "disable line-length@25 !1@37:"},
      {"*: kalvo-check: disabel line-length", "disable-next-line !2@17:disabel"},
      {"*: kalvo-check:", "disable-next-line !1@16:"},
      // Plain comments: the mark must come first.
      {"*: see kalvo-check: disable line-length", "no suppression"},
      {"*: kalvo-check disable line-length", "no suppression"},
      {"*:", "no suppression"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(described(parse_suppression(line, 2)), expected) << line;
  }
  // The synonym file's comment lines have one column of prefix.
  EXPECT_EQ(described(parse_suppression("* kalvo-check: disable-next-line duplicate-target", 1)),
            "disable-next-line duplicate-target@34");
}

// Lines 1 to 12 of a file, the suppression lines given by number; which lines each check's
// suppression covers, by find().
TEST(Suppressions, CoverTheNextLineOrARange) {
  SuppressionList list;
  std::vector<ParsedSuppression::Bad> faults;
  auto line = [&](int64_t number, std::string_view text) {
    if (text.empty()) {
      list.take_line(number);
      return;
    }
    ParsedSuppression parsed = parse_suppression(text, 2);
    list.add(number, text, parsed);
    faults.insert(faults.end(), parsed.bad.begin(), parsed.bad.end());
  };
  line(1, "*: kalvo-check: disable-next-line line-length");
  // Stacked on the line before: both wait for line 3.
  line(2, "*: kalvo-check: disable-next-line long-line");
  line(3, "");
  line(4, "");
  line(5, "*: kalvo-check: disable line-length");
  line(6, "");
  line(7, "*: kalvo-check: disable line-length");
  line(8, "");
  line(9, "*: kalvo-check: enable line-length,long-line");
  line(10, "");
  line(11, "*: kalvo-check: disable cr-in-line");
  line(12, "");
  auto covered = [&](Check check) {
    std::string lines;
    for (int64_t k = 1; k <= 12; ++k) {
      if (list.find(check, k) >= 0) lines += std::to_string(k) + " ";
    }
    return lines;
  };
  EXPECT_EQ(covered(Check::line_length), "3 6 7 8 ");
  EXPECT_EQ(covered(Check::long_line), "3 ");
  // A disable without its enable runs to the end of the file.
  EXPECT_EQ(covered(Check::cr_in_line), "12 ");
  EXPECT_EQ(covered(Check::split_in_string), "");
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].what, BadSuppression::already_disabled);
  EXPECT_EQ(faults[0].column, 25);
  EXPECT_EQ(faults[1].what, BadSuppression::not_disabled);
  EXPECT_EQ(faults[1].text, "long-line");
  // find() marked what it found; the suppression on line 2 covered line 3.
  for (const SuppressedCheck& entry : list.checks()) EXPECT_TRUE(entry.used) << entry.line;
  EXPECT_EQ(list.directives()[0].text, "*: kalvo-check: disable-next-line line-length");
}

TEST(Suppressions, ADisableNextLineAtTheEndCoversNothing) {
  SuppressionList list;
  ParsedSuppression parsed = parse_suppression("*: kalvo-check: disable-next-line long-line", 2);
  list.add(4, "*: kalvo-check: disable-next-line long-line", parsed);
  for (int64_t k = 1; k <= 6; ++k) EXPECT_LT(list.find(Check::long_line, k), 0) << k;
  list.reset();
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kalvo
