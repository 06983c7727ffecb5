#include "check/fortran_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/line_layout.h"
#include "check/line_origins.h"
#include "check/report.h"
#include "editing/split_statements.h"

namespace kalvo {
namespace {

// The kind of each column as one letter: c code, l label, s character constant, h
// Hollerith, ! comment, q sequence field.
char letter(TextKind kind) {
  switch (kind) {
    case TextKind::code:
      return 'c';
    case TextKind::label:
      return 'l';
    case TextKind::character:
      return 's';
    case TextKind::hollerith:
      return 'h';
    case TextKind::comment:
      return '!';
    case TextKind::sequence:
      return 'q';
  }
  return '?';
}

struct Lexed {
  std::string kinds;
  std::vector<MarkFinding> found;
};

// Lexes lines in turn (a continuation goes on with the line before), each split as kalvo
// splits it and without synonyms; the kinds of the last one.
Lexed lex(const std::vector<std::string>& lines) {
  static SynonymTable table;
  static TableFacts facts;
  LineOrigins origins(table, facts, false, false);
  FortranLexer lexer;
  lexer.reset();
  Lexed result;
  for (const std::string& text : lines) {
    Line line = make_line(text);
    const Line edited = line;
    const auto length = static_cast<int32_t>(text.size());
    std::array<int16_t, kLineWidth> input_display{};
    display_columns(line.data(), length, input_display.data());
    origins.start(line, length);
    SplitColumnMap map{};
    int32_t columns = 0;
    split_statements(line, length, ';', '%', {'\r', '\n', '\t'}, {'\r', '\n'}, columns, map);
    std::array<int16_t, kLineWidth> output_display{};
    LineLayout layout;
    const int32_t sequence_from =
        sequence_field_column(edited.data(), length, input_display.data(), 72);
    lay_out_line(edited.data(), length, line.data(), columns, map, origins, 72, sequence_from,
                 output_display, layout);
    std::array<TextKind, kLineWidth> kinds{};
    result.found.clear();
    lexer.lex_line(edited.data(), length, layout, kinds, result.found);
    result.kinds.clear();
    for (int32_t k = 0; k < length; ++k) result.kinds += letter(kinds[static_cast<size_t>(k)]);
  }
  return result;
}

TEST(FortranLexer, ClassifiesEveryColumn) {
  struct Case {
    std::vector<std::string> lines;
    std::string kinds;  // of the last line
  };
  const Case cases[] = {
      {{"      X = 'A''B' // \"Q\"\"\""}, "llllllccccssssssccccsssss"},
      {{"      X = 3HA!B"}, "llllllcccccchhh"},
      {{"      IF (N.EQ.1HA) X=1"}, "llllllccccccccccchccccc"},
      // A letter in front: the digits belong to a name.
      {{"      BACH = X1H + 2"}, "llllllcccccccccccccc"},
      {{"      X = 1 ! it's"}, "llllllcccccc!!!!!!"},
      {{"   10 FORMAT (1X 5HA'B!C)"}, "llllllccccccccccccchhhhhc"},
      {{"\tX = 'A"}, "lccccss"},
      // The constant goes on in the continuation line, in fixed and in tab form.
      {{"      X = 'AB", "     $C' ! c"}, "llllllssc!!!"},
      {{"\tX = 'AB", "\t1C'"}, "llss"},
      // A line that is not a continuation ends what the line before left open.
      {{"      X = 'AB", "      Y = 1"}, "llllllccccc"},
      {{"D     X = 1"}, "!!!!!!!!!!!"},
      // Behind a break mark a new line begins, here a comment line.
      {{"      X = 1%C     COMMENT"}, "llllllcccccc!!!!!!!!!!!!!"},
      // Behind a separator a statement begins; a digit there is a continuation mark.
      {{"      X = 1; Y = 'A'"}, "llllllcccccclccccsss"},
      {{"      X = 'A';1B'"}, "llllllccccsssclcs"},
      // Far into a statement: a digit behind a letter and a blank starts a Hollerith
      // constant only in a FORMAT statement; a ';' inside a constant or a comment does not
      // end it; the sequence field behind a run of statement text is never read.
      {{"   10 FORMAT (1X, A 5HABCDE)"}, "llllllcccccccccccccccchhhhhc"},
      {{"      CALL SUB(X1, Y 3HABC, 'IT''S; NOT') ! A;B"},
       "llllllccccccccccccccccccccccsssssssssssscc!!!!!"},
      {{std::string("      XLONGNAME = A1 + B2").append(47, ' ') + "Q0001234"},
       std::string(6, 'l') + std::string(66, 'c') + std::string(8, 'q')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex(c.lines).kinds, c.kinds) << c.lines.back();
  }
}

TEST(FortranLexer, ReportsMarksInConstantsAndComments) {
  const Lexed lexed = lex({"      X = 'A;B' // 1H%; ! C;D", "D     Y = 1;", "     $;1"});
  // Only the last line's findings are kept: a continuation line is code again.
  ASSERT_EQ(lexed.found.size(), 1u);
  EXPECT_EQ(lexed.found[0].check, Check::tab_continuation);
  EXPECT_EQ(lexed.found[0].column, 8);

  const Lexed first = lex({"      X = 'A;B' // 1H%; ! C;D"});
  ASSERT_EQ(first.found.size(), 3u);
  EXPECT_EQ(first.found[0].check, Check::split_in_string);
  EXPECT_EQ(first.found[0].column, 13);
  EXPECT_EQ(first.found[0].value, mark_value(';', MarkPlace::character_constant));
  EXPECT_EQ(first.found[1].column, 22);
  EXPECT_EQ(first.found[1].value, mark_value('%', MarkPlace::hollerith_constant));
  // The ';' behind the Hollerith constant is code.
  EXPECT_EQ(first.found[2].check, Check::split_in_comment);
  EXPECT_EQ(first.found[2].column, 28);
  EXPECT_EQ(first.found[2].value, mark_value(';', MarkPlace::comment));

  // A Hollerith constant that the line's end cuts takes the blanks up to column 72, not
  // the sequence field behind it; one that they complete leaves the next line alone.
  const std::string cut = std::string("      X = 10HABC").append(56, ' ') + "SEQ00010";
  EXPECT_TRUE(lex({cut, "     $DEF;G"}).found.empty());
  const Lexed goes_on = lex({std::string(62, ' ') + "X = 20HABC", "     $DEF;G"});
  ASSERT_EQ(goes_on.found.size(), 1u);
  EXPECT_EQ(goes_on.found[0].value, mark_value(';', MarkPlace::hollerith_constant));
  // An H at column 70 that ends the line: two blanks, and 8 characters go on.
  const Lexed behind_h = lex({std::string(63, ' ') + "X = 10H", "     $ABCDEF;G"});
  ASSERT_EQ(behind_h.found.size(), 1u);
  EXPECT_EQ(behind_h.found[0].column, 13);
  EXPECT_EQ(behind_h.found[0].value, mark_value(';', MarkPlace::hollerith_constant));

  const Lexed comment_line = lex({"D     Y = 1;"});
  ASSERT_EQ(comment_line.found.size(), 1u);
  EXPECT_EQ(comment_line.found[0].value, mark_value(';', MarkPlace::comment_line));
}

}  // namespace
}  // namespace kalvo
