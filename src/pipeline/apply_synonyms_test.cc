#include "pipeline/apply_synonyms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvo {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

SynonymTable make_table(const Entries& entries) {
  SynonymTable table;
  table.count = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    table.entries[i] = {make_line(entries[i].first), make_line(entries[i].second)};
  }
  return table;
}

std::string all_columns(const Line& line) { return std::string(line.data(), line.size()); }

// The table indexed afresh and applied to the whole line: its length afterwards, or
// kSynonymsOverflow.
int32_t apply_table(Line& line, const SynonymTable& table) {
  static SynonymIndex index;
  index_synonyms(table, index);
  return apply_synonyms(line, trimmed_length(line), table, index);
}

// Seeded words for the tables and lines of the randomized comparisons.
class RandomText {
 public:
  explicit RandomText(uint64_t seed) : state_(seed) {}

  uint32_t next(uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33) % n;
  }

  // `prefix`, then characters of the seven-letter `alphabet` up to a length from
  // `min_length` to `max_length`; never ending in a blank, which would not belong to it.
  std::string word(uint32_t min_length, uint32_t max_length, std::string_view alphabet = "ABCA B;",
                   std::string_view prefix = "") {
    std::string text(prefix);
    const uint32_t length = min_length + next(max_length - min_length + 1);
    while (text.size() < length) text += alphabet[next(7)];
    while (!text.empty() && text.back() == ' ') text.back() = 'D';
    return text;
  }

 private:
  uint64_t state_;
};

struct PipelineCase {
  const char* name;
  Entries entries;
  std::string line;
  std::string expected;
};

TEST(ApplySynonyms, AppliesTheEntriesInTableOrder) {
  const PipelineCase cases[] = {
      {"a later entry sees what an earlier one inserted", {{"A", "AB"}, {"B", "C"}}, "A", "AC"},
      {"an earlier entry never sees what a later one inserts",
       {{"B", "C"}, {"A", "AB"}},
       "A",
       "AB"},
      {"a synonym holding its own target ends", {{"X", "XX"}}, "XXX", "XXXXXX"},
      {"the search goes on behind the inserted synonym", {{"A", "BA"}}, "AAA", "BABABA"},
      {"a shrinking entry is not applied to its own result", {{"AA", "A"}}, "AAAA", "AA"},
      {"every occurrence", {{"ALPHA", "B"}}, "X = ALPHA + ALPHA", "X = B + B"},
      {"no occurrence", {{"ALPHA", "B"}}, "X = BETA; Y = 1", "X = BETA; Y = 1"},
      {"empty table", {}, "X = ALPHA", "X = ALPHA"},
      {"a later entry sees a pair inserted at the end of a long line",
       {{"A", "QR"}, {"QR", "Z"}},
       std::string(248, 'X') + "A",
       std::string(248, 'X') + "Z"},
      {"a later entry sees a pair that only an insert brings into the line",
       {{"A", "XQRY"}, {"QR", "Z"}, {"XZ", "W"}},
       "A",
       "WY"},
      {"targets that share their first characters",
       {{"XSTP01", "A"}, {"XSTP02", "B"}, {"@T1@", "C"}, {"@T12@", "D"}},
       "XSTP02 = XSTP01 + @T12@ * @T1@ + XSTP0",
       "B = A + D * C + XSTP0"},
      {"an occurrence that an earlier insert moved to the right of where it stood",
       {{"A", "QQQQQQQQQQ"}, {"XYZ", "W"}},
       "A A XYZ",
       "QQQQQQQQQQ QQQQQQQQQQ W"},
      {"an occurrence that a long insert brings in behind every one before",
       {{"A", "QQQQQQQQQQQQXYZ"}, {"XYZ", "W"}},
       "XYZ A",
       "W QQQQQQQQQQQQW"},
      {"a target of two characters in the last two columns",
       {{"AB", "C"}},
       std::string(253, 'X') + "AB",
       std::string(253, 'X') + "C"},
      {"a target of three characters in the last three columns",
       {{"ABC", "D"}},
       std::string(252, 'X') + "ABC",
       std::string(252, 'X') + "D"},
      {"a later entry sees a pair formed at the edge of an insert",
       {{"A", "BC"}, {"XB", "Y"}},
       std::string(245, 'X') + "A" + "WW",
       std::string(244, 'X') + "YC" + "WW"},
      {"growing to exactly 255 columns",
       {{"X", "ABCDEF"}},
       "X" + std::string(249, 'Y'),
       "ABCDEF" + std::string(249, 'Y')},
      {"an empty synonym at the end takes the blanks in front of it too",
       {{"B", ""}, {"A", "AAAA"}},
       "X = A  B",
       "X = AAAA"},
      {"an empty synonym inside the line", {{"B", ""}}, "X = B + A", "X =  + A"},
      {"a line that an empty synonym empties", {{"AB", ""}, {"Q", "R"}}, "ABAB", ""},
  };
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SynonymTable table = make_table(c.entries);
    Line line = make_line(c.line);
    const Line expected = make_line(c.expected);
    EXPECT_EQ(apply_table(line, table), trimmed_length(expected));
    EXPECT_EQ(all_columns(line), all_columns(expected));
  }
}

// The table applied as plainly as it can be said: entry by entry, the search column by
// column with its resumption behind a failing column, the text rebuilt for every
// substitution. False when a substitution would pass column 255.
using Substitutions = std::vector<std::pair<int32_t, int32_t>>;

bool plain_application(std::string& text, const Entries& entries, Substitutions* made = nullptr) {
  for (size_t j = 0; j < entries.size(); ++j) {
    const auto& [target, synonym] = entries[j];
    size_t from = 0;
    for (;;) {
      size_t found = std::string::npos;
      while (from + target.size() <= text.size()) {
        const size_t at = text.find(target[0], from);
        if (at == std::string::npos || at + target.size() > text.size()) break;
        size_t matched = 1;
        while (matched < target.size() && target[matched] == text[at + matched]) ++matched;
        if (matched == target.size()) {
          found = at;
          break;
        }
        from = at + matched + 1;
      }
      if (found == std::string::npos) break;
      if (text.size() - target.size() + synonym.size() > 255) return false;
      if (made != nullptr)
        made->emplace_back(static_cast<int32_t>(j), static_cast<int32_t>(found + 1));
      const bool ends_the_line = found + target.size() == text.size();
      text = text.substr(0, found) + synonym + text.substr(found + target.size());
      if (ends_the_line && found > 0) break;
      from = found + synonym.size();
    }
  }
  return true;
}

// Tables of up to 100 entries over a small alphabet, so that targets occur, overlap,
// come and go with the synonyms of earlier entries, and lines reach column 255.
TEST(ApplySynonyms, AgreesWithThePlainApplicationOnRandomTables) {
  RandomText random(12345);
  auto next = [&](uint32_t n) { return random.next(n); };
  auto word = [&](uint32_t min_length, uint32_t max_length) {
    return random.word(min_length, max_length);
  };
  static SynonymIndex index;
  int32_t truncated = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    Entries entries;
    // Short tables, long ones (which look at the last pair of each target too), full ones.
    const uint32_t count = round % 10 == 0 ? 100 : round % 3 == 0 ? 17 + next(50) : 1 + next(12);
    for (uint32_t j = 0; j < count; ++j) entries.emplace_back(word(1, 3), word(1, 4));
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    for (int32_t k = 0; k < 5; ++k) {
      const std::string text = word(0, next(4) == 0 ? 250 : 40);
      std::string expected = text;
      const bool fits = plain_application(expected, entries);
      for (const bool indexed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "round " << round << " line " << text
                                        << (indexed ? " indexed" : " plain call"));
        Line line = make_line(text);
        const int32_t length = indexed ? apply_synonyms(line, trimmed_length(line), table, index)
                                       : apply_table(line, table);
        if (fits) {
          ASSERT_EQ(all_columns(line), all_columns(make_line(expected)));
          ASSERT_EQ(length, trimmed_length(line));
        } else {
          ASSERT_EQ(length, kSynonymsOverflow);
          ++truncated;
        }
      }
    }
  }
  EXPECT_GT(truncated, 10);
}

// Longer targets, many of them sharing their first characters as generated names do, so
// that the piece that stands for a target lies anywhere in it and the places of the pieces
// move with the inserts in front of them.
TEST(ApplySynonyms, AgreesWithThePlainApplicationOnTargetsThatSharePrefixes) {
  RandomText random(977);
  auto next = [&](uint32_t n) { return random.next(n); };
  auto word = [&](uint32_t min_length, uint32_t max_length) {
    static const char* const prefixes[] = {"", "XS", "@T", "XSTP"};
    return random.word(min_length, max_length, "XSAB@1 ", prefixes[next(4)]);
  };
  static SynonymIndex index;
  for (int32_t round = 0; round < 2000; ++round) {
    Entries entries;
    const uint32_t count = round % 10 == 0 ? 100 : round % 3 == 0 ? 65 + next(35) : 1 + next(20);
    for (uint32_t j = 0; j < count; ++j) entries.emplace_back(word(1, 8), word(1, 12));
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    for (int32_t k = 0; k < 5; ++k) {
      std::string text;
      const size_t length = next(4) == 0 ? 250 : 60;
      while (text.size() < length) text += word(1, 8) + (next(2) == 0 ? " " : "");
      text = std::string(line_text(make_line(text)));
      std::string expected = text;
      const bool fits = plain_application(expected, entries);
      SCOPED_TRACE(testing::Message() << "round " << round << " line " << text);
      Line line = make_line(text);
      const int32_t length_after = apply_synonyms(line, trimmed_length(line), table, index);
      if (fits) {
        ASSERT_EQ(all_columns(line), all_columns(make_line(expected)));
        ASSERT_EQ(length_after, trimmed_length(line));
      } else {
        ASSERT_EQ(length_after, kSynonymsOverflow);
      }
    }
  }
}

// The first pass over a line that the processor allows, as it is chosen: the bucket
// filter with AVX2 or SSSE3, or the look-ups of every column's keys.
std::vector<SynonymIndex::Filter> every_filter() {
  std::vector<SynonymIndex::Filter> filters = {SynonymIndex::Filter::keys};
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) filters.push_back(SynonymIndex::Filter::ssse3);
  if (__builtin_cpu_supports("avx2")) filters.push_back(SynonymIndex::Filter::avx2);
#endif
  return filters;
}

// `text` through every first pass the processor allows, each against the plain application.
void expect_every_filter_agrees(const std::string& text, const Entries& entries,
                                const SynonymTable& table, SynonymIndex& index, int32_t round) {
  std::string expected = text;
  const bool fits = plain_application(expected, entries);
  for (const SynonymIndex::Filter filter : every_filter()) {
    SCOPED_TRACE(testing::Message() << "round " << round << " line " << text << " filter "
                                    << static_cast<int>(filter));
    use_filter(table, index, filter);
    Line line = make_line(text);
    const int32_t length = apply_synonyms(line, trimmed_length(line), table, index);
    if (fits) {
      ASSERT_EQ(all_columns(line), all_columns(make_line(expected)));
      ASSERT_EQ(length, trimmed_length(line));
    } else {
      ASSERT_EQ(length, kSynonymsOverflow);
    }
  }
}

// Small tables over a small alphabet, targets of one to four characters, each first pass
// against the plain application, whatever processor runs the test. Lines up to column
// 255, so that the last block of the filter starts early and overlaps the one before.
TEST(ApplySynonyms, SmallTablesAgreeWithThePlainApplicationWithEveryFilter) {
  RandomText random(4242);
  auto next = [&](uint32_t n) { return random.next(n); };
  auto word = [&](uint32_t min_length, uint32_t max_length) {
    return random.word(min_length, max_length);
  };
  static SynonymIndex index;
  for (int32_t round = 0; round < 2000; ++round) {
    Entries entries;
    const uint32_t count = 1 + next(12);
    for (uint32_t j = 0; j < count; ++j) entries.emplace_back(word(1, 4), word(1, 5));
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    for (int32_t k = 0; k < 5; ++k) {
      const std::string text = word(0, next(3) == 0 ? 255 : 80);
      expect_every_filter_agrees(text, entries, table, index, round);
      if (HasFatalFailure()) return;
    }
  }
}

// What kalvo-check's observer is told: every substitution, in order.
class Recorder : public SubstitutionObserver {
 public:
  void substituted(int32_t entry, int32_t column, int32_t, int32_t) override {
    made.emplace_back(entry, column);
  }
  void would_overflow(int32_t entry, int32_t column) override { overflow = {entry, column}; }
  Substitutions made;
  std::pair<int32_t, int32_t> overflow{-1, -1};
};

// The search resumes behind a failed partial match, so an occurrence that begins inside
// one is not found; the first pass knows every occurrence, and only where a first part of
// the target stands in front of one is the search followed there.
TEST(ApplySynonyms, AnOccurrenceInsideAFailedPartialMatchIsNotFound) {
  const PipelineCase cases[] = {
      {"a run of the first character hides the end", {{"AAAB", "X"}}, "AAAAB", "AAAAB"},
      {"a hidden occurrence between found ones", {{"AAAB", "X"}}, "AAAB AAAAB AAAB", "X AAAAB X"},
      {"a longer run", {{"AAAB", "X"}}, "AAAAAAAAB AAB AAAB", "AAAAAAAAB AAB X"},
      {"a pair behind its first character", {{"AB", "X"}}, "AAB AB", "AAB X"},
      {"a chain where every partial match hides the next", {{"AB", "X"}}, "AAAAB", "AAAAB"},
      {"a repeated first part", {{"ABAC", "X"}}, "ABABAC ABAC", "ABABAC X"},
      {"a partial match whose failing column is the next one's start",
       {{"ABC", "X"}},
       "ABABC",
       "ABABC"},
      {"the failing column is passed over too", {{"ABC", "X"}}, "ABXABC", "ABXX"},
      {"a later entry finds what an earlier one's partial match hid",
       {{"ABC", "X"}, {"BC", "Y"}},
       "ABABC",
       "ABAY"},
      {"an insert in front of a chain starts it afresh", {{"Q", "B"}, {"AB", "X"}}, "AQAB", "XX"},
  };
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.line;
    ASSERT_TRUE(plain_application(expected, c.entries));
    ASSERT_EQ(expected, c.expected);
    const SynonymTable table = make_table(c.entries);
    Line line = make_line(c.line);
    apply_table(line, table);
    EXPECT_EQ(all_columns(line), all_columns(make_line(c.expected)));
  }
}

// Lines made of the targets themselves, as dense as they come, and chains of a target's
// first part (runs of A for AAAB), with tables of up to 100 entries over two or three
// letters: many occurrences a line, overlapping, hidden, broken and made by the inserts.
// The line and the substitutions that the observer is told of, in order, must be the
// plain application's.
TEST(ApplySynonyms, AgreesWithThePlainApplicationOnDenseLinesAndChains) {
  RandomText random(2718);
  auto next = [&](uint32_t n) { return random.next(n); };
  static SynonymIndex index;
  for (int32_t round = 0; round < 3000; ++round) {
    const char* const alphabet = round % 2 == 0 ? "AAAAAAB" : "AABBABC";
    auto word = [&](uint32_t min_length, uint32_t max_length) {
      return random.word(min_length, max_length, alphabet);
    };
    Entries entries;
    const uint32_t count = round % 5 == 0 ? 100 : 1 + next(30);
    for (uint32_t j = 0; j < count; ++j) {
      std::string target = next(3) == 0 ? std::string(1 + next(4), 'A') + "B" : word(2, 5);
      entries.emplace_back(target, next(4) == 0 ? target.substr(1) + "A" : word(1, 5));
    }
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    for (int32_t k = 0; k < 4; ++k) {
      std::string text;
      const size_t length = next(3) == 0 ? 250 : 30 + next(60);
      while (text.size() < length) {
        text += next(3) == 0 ? word(1, 4) : entries[next(count)].first;
        if (next(4) == 0) text += ' ';
      }
      text = std::string(line_text(make_line(text)));
      std::string expected = text;
      Substitutions made;
      const bool fits = plain_application(expected, entries, &made);
      SCOPED_TRACE(testing::Message() << "round " << round << " line " << text);
      Recorder recorder;
      Line line = make_line(text);
      const int32_t length_after =
          apply_synonyms(line, trimmed_length(line), table, index, &recorder);
      if (fits) {
        ASSERT_EQ(all_columns(line), all_columns(make_line(expected)));
        ASSERT_EQ(length_after, trimmed_length(line));
        ASSERT_EQ(recorder.made, made);
      } else {
        ASSERT_EQ(length_after, kSynonymsOverflow);
        ASSERT_EQ(recorder.made, made);
        ASSERT_NE(recorder.overflow.first, -1);
      }
    }
  }
}

// A line can hold more occurrences than the lists of the first pass take (every column of
// a line of A and B begins one of the four pairs, and one of the eight triples); then the
// entries behind are searched the plain way, with the same result.
TEST(ApplySynonyms, MoreOccurrencesThanTheListsHoldAreStillAllFound) {
  RandomText random(31);
  static SynonymIndex index;
  for (int32_t round = 0; round < 200; ++round) {
    Entries entries;
    for (const char* target : {"AB", "BA", "AAB", "ABA", "BAB", "BBA", "AA", "BB", "AAA", "BBB"}) {
      entries.emplace_back(target, round % 2 == 0 ? "A" : "BA");
    }
    std::string text;
    while (text.size() < 250) text += "AB"[random.next(2)];
    std::string expected = text;
    Substitutions made;
    const bool fits = plain_application(expected, entries, &made);
    SCOPED_TRACE(testing::Message() << "round " << round << " line " << text);
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    Recorder recorder;
    Line line = make_line(text);
    const int32_t length = apply_synonyms(line, trimmed_length(line), table, index, &recorder);
    ASSERT_EQ(recorder.made, made);
    if (fits) {
      ASSERT_EQ(all_columns(line), all_columns(make_line(expected)));
      ASSERT_EQ(length, trimmed_length(line));
    } else {
      ASSERT_EQ(length, kSynonymsOverflow);
    }
  }
}

// Larger tables, with targets of two characters and more that share their first
// characters, so that the buckets of the filter hold pairs and triples alike and many
// pieces; lines of targets up to column 255, so that the pair in the last two columns is
// taken on its own. Each first pass against the plain application.
TEST(ApplySynonyms, LargerTablesAgreeWithThePlainApplicationWithEveryFilter) {
  RandomText random(8086);
  auto next = [&](uint32_t n) { return random.next(n); };
  auto word = [&](uint32_t min_length, uint32_t max_length) {
    static const char* const prefixes[] = {"", "XS", "@T"};
    return random.word(min_length, max_length, "XSAB@1 ", prefixes[next(3)]);
  };
  static SynonymIndex index;
  for (int32_t round = 0; round < 1500; ++round) {
    Entries entries;
    const uint32_t count = 13 + next(88);
    for (uint32_t j = 0; j < count; ++j) entries.emplace_back(word(2, 6), word(1, 6));
    const SynonymTable table = make_table(entries);
    index_synonyms(table, index);
    for (int32_t k = 0; k < 3; ++k) {
      std::string text;
      const size_t length = next(3) == 0 ? 255 : 20 + next(100);
      while (text.size() < length) text += entries[next(count)].first + (next(2) == 0 ? " " : "");
      text = std::string(line_text(make_line(text)));
      expect_every_filter_agrees(text, entries, table, index, round);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kalvo
