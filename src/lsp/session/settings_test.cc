#include "lsp/session/settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::lsp {
namespace {

TEST(ParseSettings, EachBadSettingIsToldAndItsDefaultUsed) {
  struct Case {
    const char* json;
    int32_t line_length;
    bool unused_synonym;
    bool line_length_check;
    std::string synonyms;
    std::vector<std::string> problems;
  };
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
    EXPECT_TRUE(parsed.settings.check.checks.has(Check::overflow)) << c.json;
    EXPECT_EQ(parsed.settings.synonyms, c.synonyms) << c.json;
  }
}

}  // namespace
}  // namespace kalvo::lsp
