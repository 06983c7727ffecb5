/*
 * Runs JSON texts through parse_settings and settings_over_rc and compares the outcome with
 * expected values. The first test looks at parsing alone, messages included. The others lay the
 * parsed settings over a CheckOptions filled in by hand, so they depend on both functions.
 */
#include "lsp/session/settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

// Each wrong row expects the same values as the "null" row, and exactly one message.
TEST(ParseSettings, EachBadSettingIsToldAndItsDefaultUsed) {
  struct Case {
    const char* json;
    int32_t line_length;
    // One check that is off by default and one that is on: the row with "-Wall" and
    // "-Wno-line-length" turns both around.
    bool unused_synonym;
    bool line_length_check;
    std::string synonyms;
    // Compared as whole texts, so a new wording in parse_settings, or in the option parser's
    // errors that it quotes, has to be repeated here.
    std::vector<std::string> problems;
  };
  // The wrong "checks" rows stop at different stages: a value that is no list, an item without
  // "-W", and two switches that only the option parser refuses. The unknown member "other" must
  // bring no message, and the string "72" is refused rather than converted.
  const Case cases[] = {
      {"null", 72, false, true, "", {}},
      {R"({"synonyms":"a/b.syn","lineLength":80,"checks":["-Wall","-Wno-line-length"]})",
       80,
       true,
       false,
       "a/b.syn",
       {}},
      {R"({"lineLength":"none","other":1})", 0, false, true, "", {}},
      {R"({"lineLength":0})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.lineLength must be a number from 1 to 100000 or \"none\"; 72 is "
        "used"}},
      {R"({"lineLength":"72"})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.lineLength must be a number from 1 to 100000 or \"none\"; 72 is "
        "used"}},
      {R"({"synonyms":3})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.synonyms must be a path; kalvo.syn beside the document is used"}},
      {R"({"checks":"-Wall"})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.checks is wrong (it must be a list of -W switches); kalvo-check's "
        "default checks are used"}},
      {R"({"checks":["--format=sarif"]})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.checks is wrong (each item must be a -W switch such as \"-Wall\" or "
        "\"-Wno-line-length\"); kalvo-check's default checks are used"}},
      {R"({"checks":["-Wall","-Wnothing"]})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.checks is wrong (unknown check 'nothing'); kalvo-check's default "
        "checks are used"}},
      {R"({"checks":["-Wno-overflow"]})",
       72,
       false,
       true,
       "",
       {"the setting kalvo.checks is wrong (the check 'overflow' cannot be switched off); "
        "kalvo-check's default checks are used"}},
      {"[]", 72, false, true, "", {}},
      {R"([1])",
       72,
       false,
       true,
       "",
       {"the setting kalvo must be an object; the defaults are used"}},
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = parse_settings(Json::parse(c.json));
    EXPECT_EQ(parsed.problems, c.problems) << c.json;
    EXPECT_EQ(parsed.settings.check.line_length, c.line_length) << c.json;
    EXPECT_EQ(parsed.settings.check.checks.has(Check::unused_synonym), c.unused_synonym) << c.json;
    EXPECT_EQ(parsed.settings.check.checks.has(Check::line_length), c.line_length_check) << c.json;
    // Holds for every row, the one that asks for "-Wno-overflow" included.
    EXPECT_TRUE(parsed.settings.check.checks.has(Check::overflow)) << c.json;
    EXPECT_EQ(parsed.settings.synonyms, c.synonyms) << c.json;
  }
}

TEST(SettingsOverRc, TheSettingsGivenOverrideTheFileAndTheRestComesFromIt) {
  CheckOptions rc;
  // One check off and one on in the file, so that the rows can override either and show the other
  // kept.
  rc.settings.checks.set(Check::split_in_comment, false);
  rc.settings.checks.set(Check::inside_identifier, true);
  // Differs from the default of 72, so the row that gives 72 shows that a given value wins even
  // when it equals the default.
  rc.settings.line_length = 80;
  rc.synonyms = "/p/defs.syn";
  rc.baseline = "/p/kalvo.baseline";
  struct Case {
    const char* json;
    bool split_in_comment;
    bool inside_identifier;
    int32_t line_length;
    std::string synonyms;
  };
  // An empty "checks" list counts as given, yet it lays no switch over the file's, so its row
  // expects the same as "null". The bad row leaves both flags unset, and so the file's 80 and its
  // checks hold, not the defaults.
  const Case cases[] = {
      // Nothing given: the file's.
      {"null", false, true, 80, "/p/defs.syn"},
      // Switches laid over the file's, as on kalvo-check's command line.
      {R"({"checks":["-Wsplit-in-comment"]})", true, true, 80, "/p/defs.syn"},
      {R"({"checks":["-Wno-inside-identifier"]})", false, false, 80, "/p/defs.syn"},
      {R"({"checks":[]})", false, true, 80, "/p/defs.syn"},
      {R"({"lineLength":72,"synonyms":"a.syn"})", false, true, 72, "a.syn"},
      {R"({"lineLength":"none"})", false, true, 0, "/p/defs.syn"},
      // A bad setting is as none.
      {R"({"lineLength":0,"checks":["-Wnothing"]})", false, true, 80, "/p/defs.syn"},
  };
  for (const Case& c : cases) {
    const Settings under = settings_over_rc(parse_settings(Json::parse(c.json)).settings, rc);
    // No row gives a baseline, so the file's must come through each time.
    EXPECT_EQ(under.baseline, "/p/kalvo.baseline") << c.json;
    EXPECT_EQ(under.check.checks.has(Check::split_in_comment), c.split_in_comment) << c.json;
    EXPECT_EQ(under.check.checks.has(Check::inside_identifier), c.inside_identifier) << c.json;
    EXPECT_EQ(under.check.line_length, c.line_length) << c.json;
    EXPECT_EQ(under.synonyms, c.synonyms) << c.json;
  }
}

TEST(SettingsOverRc, TheBaselineSetOverridesTheFiles) {
  CheckOptions rc;
  rc.baseline = "/p/kalvo.baseline";
  // The client's relative path comes back as it was given: nothing here resolves it against a
  // folder.
  EXPECT_EQ(
      settings_over_rc(parse_settings(Json::parse(R"({"baseline":"b.baseline"})")).settings, rc)
          .baseline,
      "b.baseline");
}

}  // namespace
}  // namespace kalvo::lsp
