/*
 * Checks the substitution finder on single lines, then on whole documents, and last on random
 * ones. The first cases compare with places worked out by hand, in input columns counted from 1.
 * The random case has no fixed answers: it compares the found substitutions with the input text
 * and their number per entry with what InputChecker counts on the same text.
 */
#include "lsp/features/substitutions.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/check_input.h"

#include "support/text_file_for_tests.h"

namespace kalvo::lsp {
namespace {

// The fields of Substitution that the line cases compare, without overflows, and with an equality
// that lets whole vectors be compared.
struct Made {
  int32_t entry;
  int32_t first;
  int32_t last;
  bool direct;
  std::string becomes;
  bool operator==(const Made&) const = default;
};

std::vector<Made> made_in(std::string_view synonyms, std::string_view text) {
  // The finder keeps a reference to the table, so the table has to outlive it.
  const auto table = table_of(synonyms);
  SubstitutionFinder finder(*table);
  const Line line = make_line(text);
  LineSubstitutions out;
  finder.find(line, trimmed_length(line), out);
  std::vector<Made> made;
  for (const Substitution& s : out.made) {
    made.push_back({s.entry, s.first, s.last, s.direct, s.becomes});
  }
  return made;
}

// In the case with XB, X in column 7 becomes A, which forms the target AB with the B in column 8.
// That second occurrence spans 7 to 8 and is not direct, so its becomes stays empty, while X is
// credited with the final Z.
TEST(FindSubstitutions, TellsWhereEachOccurrenceStoodInTheInput) {
  const struct {
    std::string_view synonyms;
    std::string_view line;
    std::vector<Made> made;
  } cases[] = {
      {"/NPTS/100/\n", "      X = NPTS", {{0, 11, 14, true, "100"}}},
      {"/N/10/\n", "      A(N) = N", {{0, 9, 9, true, "10"}, {0, 14, 14, true, "10"}}},
      {"/N/10/\n", "      X = 1", {}},
      // The second entry rewrites what the first inserted: the first's occurrence becomes
      // the second's synonym.
      {"/A/BB/\n/BB/C/\n", "      X = A", {{0, 11, 11, true, "C"}, {1, 11, 11, false, ""}}},
      // A target made of inserted text and of the input: both occurrences' columns.
      {"/X/A/\n/AB/Z/\n", "      XB", {{0, 7, 7, true, "Z"}, {1, 7, 8, false, ""}}},
      // Splitting is not substituting: the ';' that a synonym brings is text like any.
      {"/TWO/I = 1;J = 2/\n", "      TWO", {{0, 7, 9, true, "I = 1;J = 2"}}},
      {"", "      X = NPTS", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(made_in(c.synonyms, c.line), c.made) << c.synonyms << c.line;
  }
}

// The line has 15 columns with a W in 11 and in 15. The first W makes it 15 - 1 + 200 = 214 long,
// which fits; the second would make it 413.
TEST(FindSubstitutions, TellsOfTheSubstitutionThatWouldPassColumn255) {
  const auto table = table_of("/W/" + std::string(200, 'x') + "/\n");
  SubstitutionFinder finder(*table);
  const Line line = make_line("      A = W + W");
  LineSubstitutions out;
  finder.find(line, trimmed_length(line), out);
  ASSERT_TRUE(out.overflowed);
  EXPECT_EQ(out.overflow.entry, 0);
  // An input column: by then the first replacement has moved this W to column 214.
  EXPECT_EQ(out.overflow.column, 15);
  ASSERT_EQ(out.made.size(), 2u);
  EXPECT_EQ(out.made[0].first, 11);
  EXPECT_FALSE(out.made[0].overflows);
  EXPECT_EQ(out.made[1].first, 15);
  EXPECT_EQ(out.made[1].last, 15);
  // The substitution that is not made is still recorded, marked by this flag.
  EXPECT_TRUE(out.made[1].overflows);
}

// The N in the dropped record and the one in the comment must not count. Records end in CR LF or
// in LF alone, and the blank last line is an edited record of its own.
TEST(FindDocumentSubstitutions, ReadsEveryRecordAsKalvoDoes) {
  const auto table = table_of("/N/10/\n");
  SubstitutionFinder finder(*table);
  TextFile text("      X = N\r\n*: N\nC N\n      Y = N + N\n\n");
  DocumentSubstitutions document;
  ASSERT_EQ(find_document_substitutions(text.open(), finder, document), 0);
  ASSERT_EQ(document.records(), 5);
  EXPECT_EQ(document.kind(1), RecordKind::edited);
  EXPECT_EQ(document.kind(2), RecordKind::dropped);
  EXPECT_EQ(document.kind(3), RecordKind::comment);
  EXPECT_EQ(document.kind(4), RecordKind::edited);
  EXPECT_EQ(document.kind(5), RecordKind::edited);
  EXPECT_EQ(document.end(1) - document.begin(1), 1);
  EXPECT_EQ(document.end(2) - document.begin(2), 0);
  EXPECT_EQ(document.end(3) - document.begin(3), 0);
  EXPECT_EQ(document.end(4) - document.begin(4), 2);
  EXPECT_EQ(document.overflow_record, 0);

  // Column 10 is the blank in front of the first N, which stands in 11.
  EXPECT_EQ(substitution_at(document, 4, 10), nullptr);
  ASSERT_NE(substitution_at(document, 4, 11), nullptr);
  EXPECT_EQ(substitution_at(document, 4, 11)->first, 11);
  // The second N is looked up where it stood in the input, though replacing the first by 10 moved
  // it to column 16.
  EXPECT_EQ(substitution_at(document, 4, 15)->first, 15);
  EXPECT_EQ(substitution_at(document, 3, 3), nullptr);
  // Records 6 and 0 lie just outside 1 to 5 and give null, with no access to the tables.
  EXPECT_EQ(substitution_at(document, 6, 1), nullptr);
  EXPECT_EQ(substitution_at(document, 0, 1), nullptr);
}

// Replacing W in an 11-column line would give 11 - 1 + 250 = 260 columns. Records 2 and 3 both
// overflow, and the later one must not replace the earlier.
TEST(FindDocumentSubstitutions, KeepsTheFirstOverflowAndGoesOn) {
  const auto table = table_of("/W/" + std::string(250, 'x') + "/\n");
  SubstitutionFinder finder(*table);
  TextFile text("      A = 1\n      B = W\n      C = W\n");
  DocumentSubstitutions document;
  ASSERT_EQ(find_document_substitutions(text.open(), finder, document), 0);
  EXPECT_EQ(document.records(), 3);
  EXPECT_EQ(document.overflow_record, 2);
  EXPECT_EQ(document.overflow.column, 11);
}

// On random tables and texts, every substitution that the checker counts is found, at a
// place of the input that holds the entry's target where it stood there whole.
TEST(FindDocumentSubstitutions, CountsWhatTheCheckerCounts) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(15);
  // A and B stand in it twice and so are drawn more often, which makes short targets match, also
  // in text that another entry inserted.
  const std::string letters = "ABAB;1 ";
  auto word = [&](size_t most) {
    // The length is from 1 to most, so no target or synonym is empty.
    std::string w(1 + random() % most, ' ');
    for (char& c : w) c = letters[random() % letters.size()];
    return w;
  };
  for (int round = 0; round < 200; ++round) {
    std::string synonyms;
    for (int k = 0; k < 6; ++k) synonyms += "/" + word(3) + "/" + word(4) + "/\n";
    std::string text;
    std::vector<std::string> lines;
    for (int k = 0; k < 8; ++k) {
      // With six blanks in front, no line can start as a comment or a dropped record, so all eight
      // are edited.
      lines.push_back("      " + word(30));
      text += lines.back() + "\n";
    }
    const auto table = table_of(synonyms);
    SubstitutionFinder finder(*table);
    DocumentSubstitutions document;
    TextFile file(text);
    ASSERT_EQ(find_document_substitutions(file.open(), finder, document), 0);

    std::array<int64_t, kMaxSynonyms> counted{};
    for (int64_t record = 1; record <= document.records(); ++record) {
      const std::string_view line = lines[static_cast<size_t>(record - 1)];
      for (const Substitution* s = document.begin(record); s != document.end(record); ++s) {
        ++counted[static_cast<size_t>(s->entry)];
        // An occurrence that took in no column would keep first at kLineWidth + 1 and last at 0,
        // and fail these checks.
        ASSERT_GE(s->first, 1);
        ASSERT_LE(s->first, s->last);
        // A target that is partly inserted text need not be found in the input line, so it is
        // counted but not compared.
        if (!s->direct) continue;
        const std::string_view target =
            line_text(table->entries[static_cast<size_t>(s->entry)].target);
        EXPECT_EQ(line.substr(static_cast<size_t>(s->first - 1),
                              static_cast<size_t>(s->last - s->first + 1)),
                  target)
            << synonyms << text;
      }
    }
    const auto checker = std::make_unique<InputChecker>(*table, CheckSettings{});
    ASSERT_EQ(checker->check(file.open(), 1, nullptr, nullptr), 0);
    // Compared entry by entry, so a substitution credited to the wrong entry shows even when the
    // totals agree.
    for (int32_t k = 0; k < table->count; ++k) {
      EXPECT_EQ(counted[static_cast<size_t>(k)], checker->uses()[static_cast<size_t>(k)])
          << synonyms << text;
    }
  }
}

}  // namespace
}  // namespace kalvo::lsp
