/*
 * Checks program_units against small .kvx texts. KvxForTests takes a synonym table and a source,
 * and the units read from its output are compared with units written out by hand. One test covers
 * where units begin and end and where their names stand, the other the line length and an empty
 * document. ProgramUnit's own equality compares whole units, so one wrong column fails the list,
 * and PrintTo makes that failure readable.
 */
#include "lsp/features/document_symbols.h"

#include <gtest/gtest.h>

#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

using Kind = ProgramUnit::Kind;

}  // namespace

// Stands in the namespace of ProgramUnit, outside the unnamed one, because GoogleTest finds it by
// argument-dependent lookup; otherwise a failure would show the unit's raw bytes. The kind is cast
// to int since a scoped enum has no stream output.
void PrintTo(const ProgramUnit& u, std::ostream* os) {
  *os << "{" << static_cast<int>(u.kind) << " " << u.name << " " << u.detail << " "
      << u.first_record << "-" << u.last_record << " " << u.name_first << "-" << u.name_last << "}";
}

namespace {

// The numbers behind the source lines are the records that the expected rows refer to. Records 12,
// 17 and 18 (ENDFILE, PROGRAMX, FUNCTIONAL) begin with or contain a keyword but must neither end
// nor start a unit.
TEST(ProgramUnits, FindsEachUnitAsTheCompilerReadsIt) {
  const KvxForTests kvx("/NAME/SOLVE2/\n/TYPE/REAL*8/\n",
                        "      PROGRAM MAIN\n"                   // 1
                        "      CALL S\n"                         // 2
                        "      END\n"                            // 3
                        "C comment\n"                            // 4
                        "      SUBROUTINE Solve (A, N)\n"        // 5
                        "      RETURN\n"                         // 6
                        "      END SUBROUTINE\n"                 // 7
                        "      TYPE FUNCTION F(X)\n"             // 8
                        "      F = X\n"                          // 9
                        "      END\n"                            // 10
                        "      DOUBLE PRECISION FUNCTION G()\n"  // 11
                        "      ENDFILE 10\n"                     // 12
                        "      END\n"                            // 13
                        "      BLOCK DATA\n"                     // 14
                        "      END\n"                            // 15
                        "      BLOCKDATA INIT\n"                 // 16
                        "      PROGRAMX = 1\n"                   // 17
                        "      REAL FUNCTIONAL(3)\n"             // 18
                        "      END\n"                            // 19
                        "      SUBROUTINE NAME\n"                // 20
                        "      END\n"                            // 21
                        "      SUB\n"                            // 22
                        "*: dropped between\n"                   // 23
                        "     1ROUTINE T\n"                      // 24
                        "      X = 1;END\n"                      // 25
                        "\tCHARACTER*(*) FUNCTION TAB(S);END\n"  // 26
                        "      SUBROUTINE LATE ! no END\n");     // 27
  // In the row of Solve, six blanks, SUBROUTINE in 7-16 and a blank put the name in 18-22. A tab
  // counts as one column, so TAB stands in 25-27. SOLVE2 comes from a synonym and T from a
  // continuation line, hence their zeros.
  const std::vector<ProgramUnit> expected = {
      {Kind::program, "MAIN", "PROGRAM", 1, 3, 15, 18},
      {Kind::subroutine, "Solve", "SUBROUTINE", 5, 7, 18, 22},
      {Kind::function, "F", "REAL*8 FUNCTION", 8, 10, 21, 21},
      {Kind::function, "G", "DOUBLE PRECISION FUNCTION", 11, 13, 33, 33},
      {Kind::block_data, "", "BLOCK DATA", 14, 15, 0, 0},
      {Kind::block_data, "INIT", "BLOCK DATA", 16, 19, 17, 20},
      {Kind::subroutine, "SOLVE2", "SUBROUTINE", 20, 21, 0, 0},
      {Kind::subroutine, "T", "SUBROUTINE", 22, 25, 0, 0},
      {Kind::function, "TAB", "CHARACTER*(*) FUNCTION", 26, 26, 25, 27},
      {Kind::subroutine, "LATE", "SUBROUTINE", 27, 27, 18, 21},
  };
  EXPECT_EQ(program_units(kvx.output, 72), expected);
}

TEST(ProgramUnits, ReadsNoColumnBehindTheLineLength) {
  const KvxForTests kvx("", "      SUBROUTINE ABCDEFGH\n      END\n");
  // With 20 columns read, six blanks, the keyword in 7-16 and a blank leave 18-20 for the name:
  // ABC. The size is asserted first because the next lines index the result.
  ASSERT_EQ(program_units(kvx.output, 20).size(), 1u);
  EXPECT_EQ(program_units(kvx.output, 20)[0].name, "ABC");
  EXPECT_EQ(program_units(kvx.output, 0)[0].name, "ABCDEFGH");
  EXPECT_TRUE(program_units(KvxForTests("", "").output, 72).empty());
}

}  // namespace
}  // namespace kalvo::lsp
