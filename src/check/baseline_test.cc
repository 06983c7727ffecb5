#include "check/baseline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvo {
namespace {

TEST(Baseline, WritesSortedLinesAndReadsThemBack) {
  const std::vector<BaselineEntry> entries = {
      {0x00000000000000ffu, "line-length", "src/b.kvx"},
      {0xfedcba9876543210u, "inside-identifier", "src/a.kvx"},
      {0x0123456789abcdefu, "line-length", "src/a.kvx"},
      {0x0000000000000001u, "line-length", "src/a.kvx"},
  };
  const std::string text = baseline_text(entries);
  EXPECT_EQ(text.substr(text.find("\n", text.find("\n") + 1) + 1),
            "fedcba9876543210 inside-identifier src/a.kvx\n"
            "0000000000000001 line-length src/a.kvx\n"
            "0123456789abcdef line-length src/a.kvx\n"
            "00000000000000ff line-length src/b.kvx\n");
  const ParsedBaseline parsed = parse_baseline(text);
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.entries.size(), 4u);
  EXPECT_EQ(parsed.entries[0].fingerprint, 0xfedcba9876543210u);
  EXPECT_EQ(parsed.entries[0].check, "inside-identifier");
  EXPECT_EQ(parsed.entries[3].file, "src/b.kvx");
  // CR LF line ends (a checkout on Windows) and blank lines read alike.
  EXPECT_EQ(parse_baseline("\r\n0000000000000001 long-line a.kvx\r\n").entries[0].file, "a.kvx");
}

TEST(Baseline, NamesTheLineThatIsNone) {
  const std::string_view wrong[] = {
      "000000000000001 long-line a.kvx",     // 15 digits
      "000000000000000G long-line a.kvx",    // no hexadecimal digit
      "00000000000000AB long-line a.kvx",    // upper case is not written
      "0000000000000001 long-line",          // no file
      "0000000000000001  a.kvx",             // no check
      "0000000000000001 long-line a b.kvx",  // a blank in the URI
  };
  for (const std::string_view line : wrong) {
    const ParsedBaseline parsed = parse_baseline("# heading\n\n" + std::string(line) + "\n");
    EXPECT_EQ(parsed.line, 3) << line;
    EXPECT_EQ(parsed.error,
              "not a baseline line: give a fingerprint of 16 hexadecimal digits, a check and a "
              "file")
        << line;
  }
}

TEST(Baseline, EachRecordedFindingLeavesOutOneFinding) {
  BaselineRun run;
  run.set_recorded({{7, "line-length", "a.kvx"},
                    {7, "long-line", "a.kvx"},
                    {9, "line-length", "b.kvx"},
                    {5, "line-length", "c.kvx"}});
  EXPECT_TRUE(run.left_out(7, Check::line_length));
  // Matched once only; another check with the same fingerprint is another finding.
  EXPECT_FALSE(run.left_out(7, Check::line_length));
  EXPECT_FALSE(run.left_out(8, Check::line_length));
  EXPECT_TRUE(run.left_out(7, Check::long_line));
  EXPECT_EQ(run.left_out_count(), 2);
  // Gone: the recorded findings that nothing matched, in the files that were checked.
  EXPECT_EQ(run.gone({"a.kvx", "b.kvx"}), 1);
  EXPECT_EQ(run.gone({"a.kvx"}), 0);
}

}  // namespace
}  // namespace kalvo
