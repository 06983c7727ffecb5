/*
 * Pins the exact hover text, since clients show it unchanged. Small synonym tables and sources go
 * through KvxForTests, and hover_at is asked at chosen records and columns. The tests cover
 * Markdown with its ranges, fences around backticks and the stop at splitting, and the plain text
 * form.
 */
#include "lsp/features/hover.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

// Covers the outcomes a record can have, one after another in one source: split, dropped, copied
// comment, chained, with backticks, overflowing, and behind the stop.
TEST(Hover, ShowsWhatKalvoWritesAndTheDefinitionsOfAnOccurrence) {
  const std::string synonyms = "* kalvo.syn\n/NPTS/100/\n/A/BB/ chained\n/BB/C/\n/TICK/`X`/\n/W/" +
                               std::string(250, 'w') + "/\n";
  const KvxForTests kvx(synonyms,
                        "      N = NPTS;M = 2\n*: dropped\nC NPTS stays\n      X = A\n"
                        "      Y = TICK\n      Z = W\n      Q = NPTS\n",
                        "lib/kalvo.syn");
  // NPTS stands in columns 11-14 of record 1: column 12 hits it, while column 15, the semicolon,
  // gives the line alone. The source has seven records, so 8 and 0 lie just outside and must give
  // an empty hover.
  const struct {
    int64_t record;
    int32_t column;
    std::string markdown;
    int32_t first;
    int32_t last;
  } cases[] = {
      {1, 1, "kalvo writes:\n\n```fortran\n      N = 100\n\tM = 2\n```", 0, 0},
      {1, 12,
       "kalvo writes:\n\n```fortran\n      N = 100\n\tM = 2\n```\n\n`NPTS` becomes `100`:\n"
       "- `/NPTS/100/` (lib/kalvo.syn, line 2)\n",
       11, 14},
      {1, 15, "kalvo writes:\n\n```fortran\n      N = 100\n\tM = 2\n```", 0, 0},
      {2, 3, "kalvo drops this line (`*:`); nothing of it is written.", 0, 0},
      // A comment line is copied: no synonym applies in it.
      {3, 4, "kalvo writes:\n\n```fortran\nC NPTS stays\n```", 0, 0},
      {4, 11,
       "kalvo writes:\n\n```fortran\n      X = C\n```\n\n`A` becomes `C`:\n"
       "- `/A/BB/ chained` (lib/kalvo.syn, line 3)\n- `/BB/C/` (lib/kalvo.syn, line 4)\n",
       11, 11},
      {5, 11,
       "kalvo writes:\n\n```fortran\n      Y = `X`\n```\n\n`TICK` becomes `` `X` ``:\n"
       "- ``/TICK/`X`/`` (lib/kalvo.syn, line 5)\n",
       11, 14},
      {6, 11,
       "kalvo stops at this line with code 2000: a synonym would make it longer than 255 "
       "columns; nothing of it is written.\n\n`W` would be replaced by:\n- `/W/" +
           std::string(250, 'w') + "/` (lib/kalvo.syn, line 6)\n",
       11, 11},
      {7, 1, "kalvo stops at line 6 with code 2000; nothing of this line is written.", 0, 0},
      {8, 1, "", 0, 0},
      {0, 1, "", 0, 0},
  };
  // The record and column are printed on failure, since the loop would not show which case it was
  // in.
  for (const auto& c : cases) {
    const Hover hover = hover_at(kvx.output, kvx.substitutions, kvx.synonyms,
                                 kvx.synonyms.source.name, c.record, c.column);
    EXPECT_EQ(hover.text, c.markdown) << c.record << ":" << c.column;
    EXPECT_EQ(hover.first, c.first) << c.record << ":" << c.column;
    EXPECT_EQ(hover.last, c.last) << c.record << ":" << c.column;
  }
}

TEST(Hover, FencesOutputThatHoldsBackticksAndTellsOfTheSplitStop) {
  // The first record holds three backticks and so needs a fence of four. The second has 211
  // columns as written, below 255, and there is no synonym, so the splitting alone brings about
  // the stop with code 2001.
  const KvxForTests kvx("", "      S = '```'\n      A = 1" + std::string(200, ';') + "\n");
  EXPECT_EQ(
      hover_at(kvx.output, kvx.substitutions, kvx.synonyms, kvx.synonyms.source.name, 1, 1).text,
      "kalvo writes:\n\n````fortran\n      S = '```'\n````");
  EXPECT_EQ(
      hover_at(kvx.output, kvx.substitutions, kvx.synonyms, kvx.synonyms.source.name, 2, 1).text,
      "kalvo stops at this line with code 2001: splitting it at ';' and '%' would make it "
      "longer than 255 columns; nothing of it is written.");
}

// For a client that takes only plain text: no fences, no backticks, targets in quotes as
// kalvo-check's messages have them, the definition lines as the file holds them.
TEST(Hover, InPlainTextHoldsNoMarkdown) {
  const KvxForTests kvx("/NPTS/100/\n/A/BB/\n/BB/C/\n",
                        "      N = NPTS;M = 2\n*: dropped\n      X = A\n", "kalvo.syn");
  // The output ends without a line feed when it stands alone, and the dropped line's marker has no
  // backticks. The chained case checks that definitions stay list items with their lines unquoted.
  const struct {
    int64_t record;
    int32_t column;
    std::string text;
  } cases[] = {
      {1, 1, "kalvo writes:\n\n      N = 100\n\tM = 2"},
      {1, 12,
       "kalvo writes:\n\n      N = 100\n\tM = 2\n\n'NPTS' becomes '100':\n"
       "- /NPTS/100/ (kalvo.syn, line 1)\n"},
      {2, 3, "kalvo drops this line (*:); nothing of it is written."},
      {3, 11,
       "kalvo writes:\n\n      X = C\n\n'A' becomes 'C':\n- /A/BB/ (kalvo.syn, line 2)\n"
       "- /BB/C/ (kalvo.syn, line 3)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hover_at(kvx.output, kvx.substitutions, kvx.synonyms, kvx.synonyms.source.name,
                       c.record, c.column, HoverFormat::plaintext)
                  .text,
              c.text)
        << c.record << ":" << c.column;
  }
}

}  // namespace
}  // namespace kalvo::lsp
