/*
 * Holds the help table to its promises: no part is empty, both formats come out exactly as
 * expected, and each example, written to real files and run through run_check, gives the finding
 * it stands for. The loops go by kCheckCount, so a new check is covered without a change here.
 */
#include "check/check_help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/run_check.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;

TEST(CheckHelp, EveryCheckHasAllItsParts) {
  for (size_t k = 0; k < kCheckCount; ++k) {
    const auto check = static_cast<Check>(k);
    const CheckHelp& help = check_help(check);
    const std::string_view name = check_info(check).name;
    EXPECT_FALSE(help.description.empty()) << name;
    EXPECT_FALSE(help.why.empty()) << name;
    EXPECT_FALSE(help.fix.empty()) << name;
    ASSERT_FALSE(help.example.empty()) << name;
    // Runs with <= where the help's own walker has <, so a line feed at the end of an example
    // gives an empty last line, which fails the prefix test.
    for (size_t begin = 0; begin <= help.example.size();) {
      const size_t end = std::min(help.example.find('\n', begin), help.example.size());
      const std::string_view line = help.example.substr(begin, end - begin);
      EXPECT_TRUE(line.starts_with("kalvo.syn|") || line.starts_with("prog.kvx|"))
          << name << ": " << line;
      begin = end + 1;
    }
  }
}

TEST(CheckHelp, GivesTextAndMarkdownFromTheSameParts) {
  const CheckHelp help{"What it finds.", "Why it matters.",
                       "kalvo.syn|/N/100/\nkalvo.syn|/M/N/\nprog.kvx|      X = N", "The fix."};
  EXPECT_EQ(help_text(help),
            "What it finds.\n\nWhy it matters.\n\nExample, in kalvo.syn:\n    /N/100/\n"
            "    /M/N/\nand in prog.kvx:\n          X = N\n\nFix: The fix.");
  EXPECT_EQ(help_markdown(help),
            "What it finds.\n\nWhy it matters.\n\n**Example**\n\n`kalvo.syn`:\n\n```\n/N/100/\n"
            "/M/N/\n```\n\n`prog.kvx`:\n\n```\n      X = N\n```\n\n**Fix:** The fix.");
}

// The example's files, with the parts it only describes made real.
void write_example(std::string_view example, const fs::path& folder) {
  // Both files are made even if the example names one, as each run passes both. They close on
  // return, so their text is complete before the check reads them.
  std::ofstream synonyms(folder / "kalvo.syn", std::ios::binary);
  std::ofstream source(folder / "prog.kvx", std::ios::binary);
  for (size_t begin = 0; begin < example.size();) {
    const size_t end = std::min(example.find('\n', begin), example.size());
    const std::string_view line = example.substr(begin, end - begin);
    const size_t bar = line.find('|');
    std::string text(line.substr(bar + 1));
    auto expand = [&](std::string_view what, const std::string& by) {
      if (const size_t at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), by);
    };
    expand("(a synonym of 200 characters)", std::string(200, '9'));
    expand("(... a line of 300 characters ...)", std::string(300, 'A'));
    expand("<CR>", "\r");
    expand("<BOM>", "\xEF\xBB\xBF");
    expand("* (the 100 lines that kalvo reads)", std::string(99, '\n').insert(0, "*"));
    (line.substr(0, bar) == "kalvo.syn" ? synonyms : source) << text << '\n';
    begin = end + 1;
  }
}

TEST(CheckHelp, EachExampleGivesItsFinding) {
  const fs::path folder =
      fs::temp_directory_path() / ("kalvo-check-help-" + std::to_string(getpid()));
  for (size_t k = 0; k < kCheckCount; ++k) {
    const auto check = static_cast<Check>(k);
    const std::string name(check_info(check).name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_example(check_help(check).example, folder);
    // These strings must outlive `arguments`, which only views them.
    const std::string synonyms = (folder / "kalvo.syn").string();
    const std::string source = (folder / "prog.kvx").string();
    const std::vector<std::string_view> arguments{"-Wall", "--synonyms", synonyms, source};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_check(arguments, false, stdin, out, err), 1) << name;
    std::string report;
    // Going from writing to reading on one stream needs a reposition in between.
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) report += static_cast<char>(c);
    std::fclose(out);
    std::fclose(err);
    // Other findings may stand beside the wanted one; the brackets make the whole name count.
    EXPECT_NE(report.find("[-W" + name + "]\n"), std::string::npos) << name << ":\n" << report;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kalvo
