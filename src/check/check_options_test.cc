/*
 * Checks the parsing of options from the command line and from single rc lines, comparing the
 * resulting CheckOptions field by field and each error message as a whole. An empty error text
 * means success in both parsers. The rc test fills one CheckOptions line by line and then hands it
 * to the command-line parser as its starting point, which ties the two paths together.
 */
#include "check/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvo {
namespace {

// Lets a test pass a braced list directly. The views point to string literals, so they outlive the
// call.
ParsedOptions parse(std::vector<std::string_view> arguments) {
  return parse_check_options(arguments);
}

TEST(CheckOptions, TakesNamesAndOptionsInAnyOrder) {
  const ParsedOptions parsed =
      parse({"a", "-Wall", "--synonyms", "x.syn", "b.kvx", "-Wno-unused-synonym",
             "--line-length=132", "--format", "sarif", "--sarif-base", "../src", "--", "-c"});
  // A failed parse ends the test here with its message, before the fields are compared.
  ASSERT_EQ(parsed.error, "");
  const CheckOptions& o = parsed.options;
  // The values x.syn, sarif and ../src are taken by the options before them and do not become
  // names. Behind "--" even "-c" is a name, despite its dash.
  EXPECT_EQ(o.names, (std::vector<std::string>{"a", "b.kvx", "-c"}));
  EXPECT_EQ(o.synonyms, "x.syn");
  EXPECT_EQ(o.settings.line_length, 132);
  EXPECT_EQ(o.format, ReportFormat::sarif);
  EXPECT_EQ(o.sarif_base, "../src");
  EXPECT_TRUE(o.settings.checks.has(Check::inside_identifier));
  // -Wall comes first and -Wno-unused-synonym then takes this one check away again.
  EXPECT_FALSE(o.settings.checks.has(Check::unused_synonym));
}

TEST(CheckOptions, DefaultsAndSwitches) {
  const CheckOptions defaults = parse({"a"}).options;
  EXPECT_EQ(defaults.settings.line_length, 72);
  EXPECT_EQ(defaults.format, ReportFormat::gcc);
  EXPECT_EQ(defaults.sarif_base, "");
  EXPECT_EQ(parse({"--sarif-base=/src", "a"}).options.sarif_base, "/src");
  // Goes through the checks by number, so it needs their values to run from 0 to kCheckCount - 1
  // without gaps.
  for (size_t k = 0; k < kCheckCount; ++k) {
    const auto check = static_cast<Check>(k);
    EXPECT_EQ(defaults.settings.checks.has(check), check_info(check).on_by_default)
        << check_info(check).name;
  }
  const CheckOptions switched =
      parse({"-Wno-line-length", "-Wedit-in-comment", "a", "--line-length", "none"}).options;
  EXPECT_FALSE(switched.settings.checks.has(Check::line_length));
  EXPECT_TRUE(switched.settings.checks.has(Check::edit_in_comment));
  // "none" is stored as 0, while a typed 0 is refused as a length.
  EXPECT_EQ(switched.settings.line_length, 0);
  EXPECT_EQ(parse({"--translate", "prog"}).options.translate, "prog");
  const CheckOptions marked = parse({"--marker-path=/src/p.kvx", "--line-markers", "p"}).options;
  EXPECT_EQ(marked.line_markers, "p");
  EXPECT_EQ(marked.marker_path, "/src/p.kvx");
  // The file name went to line_markers, so it must not appear here as well.
  EXPECT_TRUE(marked.names.empty());
}

TEST(CheckOptions, TellsWhatIsWrong) {
  // An option with nothing behind its '=' gets the same message as one that ends the command line,
  // as --sarif-base shows. A number must fill its whole value: 7x is refused, not read as 7.
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{}, "no file named"},
      {{"-q", "a"}, "unknown option '-q'"},
      {{"-Wnothing", "a"}, "unknown check 'nothing'"},
      {{"-Wno-overflow", "a"}, "the check 'overflow' cannot be switched off"},
      {{"--line-length=7x", "a"}, "invalid line length '7x': give a number from 1 or 'none'"},
      {{"--line-length=0", "a"}, "invalid line length '0': give a number from 1 or 'none'"},
      {{"a", "--line-length"}, "option '--line-length' needs a number or 'none'"},
      {{"--format=html", "a"}, "unknown report format 'html': use 'gcc' or 'sarif'"},
      {{"a", "--synonyms"}, "option '--synonyms' needs a file name"},
      {{"a", "--sarif-base"}, "option '--sarif-base' needs a folder"},
      {{"--sarif-base=", "a"}, "option '--sarif-base' needs a folder"},
      {{"--translate", "a", "b"}, "--translate takes one name and no other"},
      {{"--line-markers", "a", "b"}, "--line-markers takes one name and no other"},
      {{"--line-markers="}, "option '--line-markers' needs a name"},
      {{"--line-markers", "a", "--marker-path"}, "option '--marker-path' needs a path"},
      {{"--marker-path", "p.kvx", "a"}, "--marker-path needs --line-markers"},
      {{"--line-markers", "a", "--translate", "a"},
       "--translate and --line-markers cannot be combined"},
  };
  for (const auto& [arguments, message] : cases) {
    EXPECT_EQ(parse(arguments).error, message);
  }
}

TEST(CheckOptions, ReadsRcLinesWithTheSameParser) {
  // Shared by all the lines below, so each call must keep what earlier ones set.
  CheckOptions options;
  for (const std::string_view line :
       {"-Wall", "-Wno-line-length", "--line-length=80", "--synonyms my file.syn",
        "--baseline=kalvo.baseline", "--sarif-base ../src"}) {
    EXPECT_EQ(parse_rc_line(line, options), "") << line;
  }
  EXPECT_TRUE(options.settings.checks.has(Check::unused_suppression));
  EXPECT_FALSE(options.settings.checks.has(Check::line_length));
  EXPECT_EQ(options.settings.line_length, 80);
  // An rc line holds one option, and the text behind the first blank is its value, so a file name
  // may contain blanks without quotes.
  EXPECT_EQ(options.synonyms, "my file.syn");
  EXPECT_EQ(options.baseline, "kalvo.baseline");
  EXPECT_EQ(options.sarif_base, "../src");
  // The command line comes behind the file's options, and overrides them.
  const ParsedOptions parsed =
      parse_check_options({"-Wline-length", "--line-length", "none", "a"}, options);
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.settings.checks.has(Check::line_length));
  EXPECT_EQ(parsed.options.settings.line_length, 0);
  // The command line did not name a synonym file, so the one from the rc lines stays.
  EXPECT_EQ(parsed.options.synonyms, "my file.syn");

  // Options known only to the command line get a message of their own, apart from unknown ones
  // such as --quiet. That message names the option without its value.
  const std::pair<std::string_view, std::string> wrong[] = {
      {"-Wnothing", "unknown check 'nothing'"},
      {"--line-length=7x", "invalid line length '7x': give a number from 1 or 'none'"},
      {"--quiet", "unknown option '--quiet'"},
      {"-Wall extra", "option '-Wall' takes no value"},
      {"prog.kvx", "'prog.kvx' is no option: name the files to check on the command line"},
      {"--format=sarif", "option '--format' belongs on the command line, not in .kalvo-checkrc"},
      {"--write-baseline b",
       "option '--write-baseline' belongs on the command line, not in "
       ".kalvo-checkrc"},
      {"--no-rc", "option '--no-rc' belongs on the command line, not in .kalvo-checkrc"},
  };
  for (const auto& [line, message] : wrong) {
    // Fresh for each line, so nothing a refused line may have set reaches the next case.
    CheckOptions scratch;
    EXPECT_EQ(parse_rc_line(line, scratch), message) << line;
  }
}

}  // namespace
}  // namespace kalvo
