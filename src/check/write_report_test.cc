/*
 * Checks ReportWriter and the fingerprint and UTF-8 helpers against exact texts or fragments of
 * them. A test builds a Fixture for one format, adjusts its setup, hands a writer findings with
 * their source lines, and reads text() or, where output to a file matters, a temporary file. The
 * writer keeps a reference to the setup, so a fixture has to outlive its writers and is adjusted
 * before the writer concerned is made. A line counts as done once a finding of another line comes
 * or the writer is flushed or finished, so the findings of one line are added one after another.
 */
#include "check/write_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kalvo {
namespace {

// A table of two entries, defined on lines 1 and 3 of kalvo.syn.
struct Fixture {
  // `setup.synonyms` holds the address of the member `synonyms`, so a moved Fixture would still
  // point into the one it came from; the tests build theirs in place.
  std::unique_ptr<SynonymTable> table = std::make_unique<SynonymTable>();
  SynonymSource synonyms;
  ReportSetup setup;

  explicit Fixture(ReportFormat format) {
    // The `entry` of a finding indexes this table: 0 gives messages about 'N', 1 about 'SQ'.
    table->entries[0].target = make_line("N");
    table->entries[1].target = make_line("SQ");
    table->count = 2;
    synonyms.name = "kalvo.syn";
    synonyms.table = table.get();
    // Indexed by entry like the table. The columns count from 1 and fit definitions such as /N/M/
    // and /SQ/Q/: the target begins at column 2, so the synonym begins at 2 + 1 + 1 = 4 and at 2 +
    // 2 + 1 = 5.
    synonyms.line_of_entry = {1, 3};
    synonyms.synonym_column_of_entry = {4, 5};
    setup.format = format;
    setup.files = {"kalvo.syn", "a.kvx", "/elsewhere/b.kvx"};
    // A finding's file number indexes both this list and `files`, so the two keep the same order.
    // The flag marks a URI relative to `base_uri`; the third is absolute and appears without a
    // uriBaseId.
    setup.uris = {{"kalvo.syn", true}, {"a.kvx", true}, {"file:///elsewhere/b.kvx", false}};
    setup.synonyms = &synonyms;
    setup.base_uri = "file:///src/";
    setup.version = "1.23";
  }
};

// The default entry -1 names no table entry. What `value` means depends on the check: a character
// for tab_continuation ('1') and split_in_string (';'), a length for long_line (300).
Finding finding(int32_t file, int64_t line, int64_t column, Check check, int32_t entry = -1,
                int64_t value = 0) {
  Finding f;
  f.file = file;
  f.line = line;
  f.column = column;
  f.check = check;
  f.entry = entry;
  f.value = value;
  return f;
}

// Columns 9 and 30 have two findings each, both times added with inside_identifier first and
// expected with it last: a tie follows the order of the checks, not that of arrival.
TEST(ReportWriter, GivesEachLineItsFindingsInColumnOrderAsSoonAsTheLineIsDone) {
  Fixture fixture(ReportFormat::gcc);
  ReportWriter writer(nullptr, fixture.setup);
  // The checks of a line report in their own order, not in the order of the columns.
  writer.add(finding(1, 2, 30, Check::inside_identifier, 0), "      X = N + INDEX");
  writer.add(finding(1, 2, 9, Check::inside_identifier, 1), "      X = N + INDEX");
  writer.add(finding(1, 2, 9, Check::cr_in_line), "      X = N + INDEX");
  writer.add(finding(1, 2, 30, Check::long_line, -1, 300), "      X = N + INDEX");
  EXPECT_EQ(writer.text(), "") << "the line may have more findings";
  writer.add(finding(1, 5, 7, Check::tab_continuation, -1, '1'), "      A=1;10 CONTINUE");
  EXPECT_EQ(writer.text(),
            "a.kvx:2:9: warning: a CR ends the line's data here; kalvo drops the characters "
            "behind it [-Wcr-in-line]\n"
            "a.kvx:2:9: warning: synonym 'SQ' replaces text inside a longer name or number "
            "[-Winside-identifier]\n"
            "a.kvx:2:30: warning: the line has 300 characters; kalvo drops those behind column "
            "255 [-Wlong-line]\n"
            "a.kvx:2:30: warning: synonym 'N' replaces text inside a longer name or number "
            "[-Winside-identifier]\n");
  // File 0 comes after file 1 here and stays there in the text: the writer sorts within a line but
  // leaves the lines in the order they arrive.
  writer.add(finding(0, 3, 2, Check::unused_synonym, 1), "/SQ/ISQUAR/");
  writer.finish();
  EXPECT_EQ(writer.count(), 6);
  EXPECT_EQ(writer.text().substr(writer.text().find("a.kvx:5:")),
            "a.kvx:5:7: warning: the statement behind ';' begins with the digit '1', so the "
            "compiler reads its line as a continuation line [-Wtab-continuation]\n"
            "a.kvx:5:7: note: a label cannot follow ';': give this statement a line of its own\n"
            "kalvo.syn:3:2: warning: synonym 'SQ' replaces nothing in the checked files "
            "[-Wunused-synonym]\n");
}

TEST(ReportWriter, WritesWhatTheCollectingReportGivesOnceSorted) {
  const Finding arrivals[] = {
      finding(0, 3, 2, Check::duplicate_target, 0),
      finding(0, 1, 1, Check::rejected_definition),
      finding(1, 1, 20, Check::split_in_string, -1, ';'),
      finding(1, 1, 8, Check::overflow, 0),
      finding(1, 4, 8, Check::cr_in_line),
      finding(1, 4, 8, Check::long_line, -1, 256),
      finding(2, 1, 7, Check::skipped_occurrence, 1),
  };
  for (const ReportFormat format : {ReportFormat::gcc, ReportFormat::sarif}) {
    Fixture fixture(format);
    fixture.setup.show_sources = format == ReportFormat::gcc;
    Report report;
    // The collected report is written after the last add(), so it has to hold on to the source
    // lines for the carets and the SARIF snippets.
    report.keep_sources = true;
    // The text depends on the line number alone, so the findings of one line agree on it. It is
    // six characters long, which puts columns 7, 8 and 20 past its end.
    for (const Finding& f : arrivals) report.add(f, "line " + std::to_string(f.line));
    report.sort();
    const std::string whole = format == ReportFormat::gcc ? gcc_report(report, fixture.setup)
                                                          : sarif_report(report, fixture.setup);
    // As run_check feeds a writer: the synonym file's findings sorted, then the rest as
    // they come.
    ReportWriter writer(nullptr, fixture.setup);
    for (const Finding& f : report.findings) {
      if (f.file == 0) writer.add(f, "line " + std::to_string(f.line));
    }
    for (const Finding& f : arrivals) {
      if (f.file != 0) writer.add(f, "line " + std::to_string(f.line));
    }
    writer.finish();
    EXPECT_EQ(writer.text(), whole);
  }
}

// The caret line repeats the source line's tabs and puts one space for any other character, so the
// caret stands right whatever the terminal's tab width. Both lines are indented by one space. The
// control character \x01 is shown as '?', which keeps it one column wide.
TEST(ReportWriter, ShowsTheSourceLineWithACaretUnderTheColumn) {
  Fixture fixture(ReportFormat::gcc);
  fixture.setup.show_sources = true;
  ReportWriter writer(nullptr, fixture.setup);
  // The line has 10 bytes, so column 12 lies past its end. Its caret line is the indent, a tab,
  // seven spaces for columns 2 to 8, a tab for column 9, then a space each for columns 10 and 11.
  writer.add(finding(1, 1, 12, Check::cr_in_line), "\tX = 1\x01Y\tZ");
  writer.add(finding(1, 1, 3, Check::cr_in_line), "\tX = 1\x01Y\tZ");
  // Past the end of a one-character line: the indent and three spaces bring the caret to column 4.
  writer.add(finding(1, 2, 4, Check::cr_in_line), "A");
  writer.finish();
  const std::string cr =
      ": warning: a CR ends the line's data here; kalvo drops the characters "
      "behind it [-Wcr-in-line]\n";
  EXPECT_EQ(writer.text(), "a.kvx:1:3" + cr + " \tX = 1?Y\tZ\n \t ^\n" +  //
                               "a.kvx:1:12" + cr + " \tX = 1?Y\tZ\n \t       \t  ^\n" +
                               "a.kvx:2:4" + cr + " A\n    ^\n");
}

TEST(ReportWriter, GivesSarifResultsWithSnippetFingerprintAndBase) {
  Fixture fixture(ReportFormat::sarif);
  ReportWriter writer(nullptr, fixture.setup);
  // N stands at column 11 and the target is one character long, so the region's end column is 12.
  // The quote and the backslash are escaped in the log but go into the fingerprint as they are.
  writer.add(finding(1, 7, 11, Check::inside_identifier, 0), "      X = N\"\\");
  writer.add(finding(2, 1, 1, Check::cr_in_line), "");
  writer.finish();
  const std::string& log = writer.text();
  EXPECT_EQ(log.find("informationUri"), std::string::npos);
  EXPECT_NE(log.find("\"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": \"file:///src/\"}}"),
            std::string::npos);
  char hash[20];
  // The fingerprint takes the URI as the log gives it, relative for this file, and the target of
  // entry 0. The padding to 16 digits matters: a hash with leading zeros would not match the log
  // without it.
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(
                    finding_fingerprint("inside-identifier", "a.kvx", "      X = N\"\\", 11, "N")));
  const std::string first =
      "        {\"ruleId\": \"inside-identifier\", \"ruleIndex\": 13, \"level\": \"warning\", "
      "\"message\": {\"text\": \"synonym 'N' replaces text inside a longer name or number\"}, "
      "\"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": \"a.kvx\", "
      "\"uriBaseId\": \"%SRCROOT%\"}, \"region\": {\"startLine\": 7, \"startColumn\": 11, "
      "\"endColumn\": 12, \"snippet\": {\"text\": \"N\"}}, \"contextRegion\": {\"startLine\": 7, "
      "\"snippet\": {\"text\": \"      X = N\\\"\\\\\"}}}}], \"relatedLocations\": [{\"id\": 1, "
      "\"message\": {\"text\": \"the definition of 'N'\"}, \"physicalLocation\": "
      "{\"artifactLocation\": {\"uri\": \"kalvo.syn\", \"uriBaseId\": \"%SRCROOT%\"}, \"region\": "
      "{\"startLine\": 1, \"startColumn\": 2}}}], \"partialFingerprints\": "
      "{\"kalvoFindingHash/v2\": \"" +
      std::string(hash) + "\"}},\n";
  EXPECT_NE(log.find(first), std::string::npos) << log.substr(log.find("\"results\""));
  // A file outside the base keeps its absolute URI and has no base.
  EXPECT_NE(log.find("{\"uri\": \"file:///elsewhere/b.kvx\"}, \"region\""), std::string::npos);

  // A file that could not be read: the run did not succeed, and says why.
  ReportWriter failed(nullptr, fixture.setup);
  // File 2 is reported before file 1, and the notifications keep that order of calls.
  failed.add_failure(2, "cannot read: Input/output error");
  failed.add_failure(1, "cannot open: No such file or directory");
  failed.finish();
  // The match runs from the empty results to the end of the log, so it also covers the closing
  // brackets and the missing comma behind the last notification.
  EXPECT_NE(
      failed.text().find(
          "\"results\": [],\n      \"invocations\": [{\"executionSuccessful\": false, "
          "\"toolExecutionNotifications\": [\n"
          "        {\"level\": \"error\", \"message\": {\"text\": \"cannot read: Input/output "
          "error\"}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
          "\"file:///elsewhere/b.kvx\"}}}]},\n"
          "        {\"level\": \"error\", \"message\": {\"text\": \"cannot open: No such file or "
          "directory\"}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
          "\"a.kvx\", \"uriBaseId\": \"%SRCROOT%\"}}}]}\n      ]}]\n    }\n  ]\n}\n"),
      std::string::npos)
      << failed.text();

  // Changed once the two writers above are finished, as they refer to this same setup.
  fixture.setup.information_uri = "https://kalvo.example/check";
  ReportWriter named(nullptr, fixture.setup);
  named.finish();
  EXPECT_NE(named.text().find("\"version\": \"1.23\",\n          \"informationUri\": "
                              "\"https://kalvo.example/check\",\n          \"rules\""),
            std::string::npos);
  // Without a failure the invocation says true and has no list of notifications at all.
  EXPECT_NE(named.text().find("\"results\": [],\n      \"invocations\": [{\"executionSuccessful\": "
                              "true}]\n    }\n  ]\n}\n"),
            std::string::npos);
}

TEST(ReportWriter, GivesTheRegionsOwnTextAndTheWholeLineAsItsContext) {
  struct Case {
    Finding finding;
    std::string line;
    std::string region;   // from "endColumn" to the context region's snippet
    std::string related;  // the related location's message and line, or empty for none
  };
  // The end column is one past the region: SQ at column 8 gives 8 + 2 = 10. Column 256 of the
  // one-byte line X is brought back to the end of the text, 1 + 1 = 2, with an empty snippet. In
  // the synonym file the region runs to the end of the line, so the five characters of /N/M/ give
  // 6.
  const Case cases[] = {
      // An occurrence of the target, and the definition of its entry.
      {finding(1, 1, 8, Check::inside_identifier, 1), "      XSQY = 1",
       "\"endColumn\": 10, \"snippet\": {\"text\": \"SQ\"}", "the definition of 'SQ'\"}, 3"},
      // One character, where the finding points at a place; a Latin-1 line's byte as
      // the whole line gives it.
      {finding(1, 1, 7, Check::line_length, 0), "      \xe9 = N",
       "\"endColumn\": 8, \"snippet\": {\"text\": \"\\u00e9\"}", "the definition of 'N'\"}, 1"},
      {finding(1, 1, 3, Check::split_in_string), "  ;",
       "\"endColumn\": 4, \"snippet\": {\"text\": \";\"}", ""},
      // Past the line's text: an empty region behind it.
      {finding(1, 1, 256, Check::long_line), "X", "\"endColumn\": 2, \"snippet\": {\"text\": \"\"}",
       ""},
      // A line of the synonym file from the column on; a duplicate target's first
      // definition, not the line of the finding itself.
      {finding(0, 3, 2, Check::duplicate_target, 0), "/N/M/",
       "\"endColumn\": 6, \"snippet\": {\"text\": \"N/M/\"}", "'N' is first defined here\"}, 1"},
      {finding(0, 3, 2, Check::unused_synonym, 1), "/SQ/Q/",
       "\"endColumn\": 7, \"snippet\": {\"text\": \"SQ/Q/\"}", ""},
  };
  for (const Case& c : cases) {
    // A fixture and a writer for each case, so that the log holds a single result and the first
    // "endColumn" found is that result's.
    Fixture fixture(ReportFormat::sarif);
    ReportWriter writer(nullptr, fixture.setup);
    writer.add(c.finding, c.line);
    writer.finish();
    const std::string& log = writer.text();
    const size_t end = log.find("\"endColumn\": ");
    ASSERT_NE(end, std::string::npos) << c.line;
    // The brace that the search stops at closes the region and stays out, so the expected strings
    // end with the brace of the snippet.
    EXPECT_EQ(log.substr(end, log.find("}, \"contextRegion\"", end) - end), c.region) << c.line;
    EXPECT_NE(log.find("\"contextRegion\": {\"startLine\": " + std::to_string(c.finding.line) +
                       ", \"snippet\": {\"text\": "),
              std::string::npos)
        << c.line;
    const std::string related_start =
        "\"relatedLocations\": [{\"id\": 1, \"message\": {\"text\": \"";
    const size_t related = log.find(related_start);
    // No related location is expected for a finding without an entry, nor for unused_synonym,
    // whose own line is already the definition.
    if (c.related.empty()) {
      EXPECT_EQ(related, std::string::npos) << c.line;
      continue;
    }
    ASSERT_NE(related, std::string::npos) << c.line;
    const size_t message = related + related_start.size();
    // The message ends at the next quote and brace, and `text_end + 2` keeps both, as the table's
    // strings have them. The 13 is the length of "startLine": with its space, so `line` stands on
    // the first digit; the number ends at the comma before the start column.
    const size_t text_end = log.find("\"}", message);
    const size_t line = log.find("\"startLine\": ", text_end) + 13;
    EXPECT_EQ(log.substr(message, text_end + 2 - message) + ", " +
                  log.substr(line, log.find(',', line) - line),
              c.related)
        << c.line;
  }
}

// The text of a SARIF result's line (its context region's snippet), as the log gives it.
std::string snippet_of(const std::string& line) {
  Fixture fixture(ReportFormat::sarif);
  ReportWriter writer(nullptr, fixture.setup);
  writer.add(finding(1, 1, 1, Check::cr_in_line), line);
  writer.finish();
  const std::string& log = writer.text();
  const std::string context = "\"contextRegion\": {\"startLine\": 1, \"snippet\": {\"text\": ";
  const size_t begin = log.find(context) + context.size();
  return log.substr(begin, log.find("}}}}]", begin) - begin);
}

// JSON as the plainest code writes it, one byte at a time.
std::string json_by_bytes(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, 0xe9 would be negative: it would pass for a control character and
    // print as ffffffe9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

TEST(ReportWriter, EscapesEveryByteOfTheSnippetWhereverItStands) {
  std::string every;
  // All 256 values in order are not valid UTF-8, since 0x80 has no lead byte before it, so the
  // whole line is expected byte by byte. The null byte at the front is part of the string too.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(snippet_of(every), json_by_bytes(every));
  // Each byte at each place of a run of plain ones, which are looked at eight at a time.
  for (int byte = 0; byte < 256; ++byte) {
    // Twenty bytes make two groups of eight and a rest of four, so the byte comes to stand at each
    // place of a group and in the rest. A byte from 0x80 up among x's is not valid UTF-8, which
    // keeps json_by_bytes right as the expected value.
    for (size_t at = 0; at < 20; ++at) {
      std::string line(20, 'x');
      line[at] = static_cast<char>(byte);
      // ASSERT rather than EXPECT, so that a broken escape stops at its first place instead of
      // failing thousands of times.
      ASSERT_EQ(snippet_of(line), json_by_bytes(line)) << byte << " at " << at;
    }
  }
}

TEST(ReportWriter, GivesUtf8LinesAsTheyAreWithColumnsInUtf16Units) {
  struct Case {
    std::string line;
    bool utf8;
  } texts[] = {
      {"      PRINT *, 'x'", true},
      {"      PRINT *, '\xc3\xa9'", true},        // é
      {"C \xe2\x82\xac \xf0\x9f\x98\x80", true},  // € and an emoji
      {"C \xe9", false},                          // Latin-1 é
      {"C \xc0\xaf", false},                      // overlong '/'
      {"C \xed\xa0\x80", false},                  // a surrogate
      {"C \xf4\x90\x80\x80", false},              // past U+10FFFF
      {"C \xc3", false},                          // cut short
  };
  for (const Case& c : texts) {
    EXPECT_EQ(is_utf8(c.line), c.utf8) << c.line;
    // One sequence that is not valid makes the whole line go out byte by byte, its valid parts
    // included.
    const std::string expected = c.utf8 ? "\"" + c.line + "\"" : json_by_bytes(c.line);
    EXPECT_EQ(snippet_of(c.line), expected) << c.line;
  }
  // `column` counts bytes and `units` UTF-16 code units, both from 1. In the euro line, C, the
  // space and the three bytes of the sign fill columns 1 to 5, which are three units, so byte
  // column 6 becomes 4. In the last case the two bytes are one unit, and columns 3 to 6 follow as
  // 2 to 5.
  struct Column {
    std::string_view line;
    int64_t column, units;
  } columns[] = {
      {"      A = N", 11, 11},
      {"C \xc3\xa9 N", 5, 4},          // é: two bytes, one unit
      {"C \xe2\x82\xac N", 6, 4},      // €: three bytes, one unit
      {"C \xf0\x9f\x98\x80 N", 7, 5},  // an emoji: four bytes, two units
      {"\xc3\xa9", 6, 5},              // past the end: one a column
  };
  for (const Column& c : columns) EXPECT_EQ(utf16_column(c.line, c.column), c.units) << c.line;

  // Through a log: the column of a UTF-8 line, a Latin-1 line's bytes.
  Fixture fixture(ReportFormat::sarif);
  ReportWriter writer(nullptr, fixture.setup);
  // Both lines belong to file 1 and both findings are at byte column 5, yet the first is written
  // as 4 and the second stays 5: the encoding is judged line by line, and a Latin-1 byte is one
  // unit.
  writer.add(finding(1, 1, 5, Check::cr_in_line), "C \xc3\xa9 N");
  writer.add(finding(1, 2, 5, Check::cr_in_line), "C \xe9  N");
  writer.finish();
  EXPECT_NE(
      writer.text().find("\"startLine\": 1, \"startColumn\": 4, \"endColumn\": 5, "
                         "\"snippet\": {\"text\": \" \"}}, \"contextRegion\": {\"startLine\": "
                         "1, \"snippet\": {\"text\": \"C \xc3\xa9 N\"}"),
      std::string::npos);
  EXPECT_NE(
      writer.text().find("\"startLine\": 2, \"startColumn\": 5, \"endColumn\": 6, "
                         "\"snippet\": {\"text\": \" \"}}, \"contextRegion\": {\"startLine\": "
                         "2, \"snippet\": {\"text\": \"C \\u00e9  N\"}"),
      std::string::npos);
  EXPECT_NE(writer.text().find("\"columnKind\": \"utf16CodeUnits\",\n      \"results\""),
            std::string::npos);
}

TEST(ReportWriter, FingerprintsFollowTheTextNotTheLineNumber) {
  // Each EXPECT_NE against `base` changes a single argument, so a part left out of the hash shows
  // up by itself. No argument carries the line's number.
  const uint64_t base = finding_fingerprint("line-length", "a.kvx", "      X = N", 11, "N");
  EXPECT_EQ(base, finding_fingerprint("line-length", "a.kvx", "      X = N", 11, "N"));
  EXPECT_NE(base, finding_fingerprint("inside-identifier", "a.kvx", "      X = N", 11, "N"));
  EXPECT_NE(base, finding_fingerprint("line-length", "b.kvx", "      X = N", 11, "N"));
  EXPECT_NE(base, finding_fingerprint("line-length", "a.kvx", "      X = M", 11, "N"));
  EXPECT_NE(base, finding_fingerprint("line-length", "a.kvx", "      X = N", 12, "N"));
  EXPECT_NE(base, finding_fingerprint("line-length", "a.kvx", "      X = N", 11, "NN"));
  // The parts do not run together.
  EXPECT_NE(finding_fingerprint("a", "bc", "", 1, ""), finding_fingerprint("ab", "c", "", 1, ""));

  // `base` was made with the default occurrence 1.
  EXPECT_NE(base, finding_fingerprint("line-length", "a.kvx", "      X = N", 11, "N", 2));
}

// The fingerprints of a log's results, in order.
std::vector<std::string> fingerprints_of(const std::string& log) {
  std::vector<std::string> found;
  const std::string_view name = "\"kalvoFindingHash/v2\": \"";
  for (size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1)) {
    found.push_back(log.substr(at + name.size(), 16));
  }
  return found;
}

// Gives a hash in the form the log has it, with leading zeros. The cast is there because uint64_t
// need not be the type that %llx expects.
std::string hex(uint64_t hash) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

TEST(ReportWriter, IdenticalLinesGetFingerprintsOfTheirOwnThatKeepWhenLinesMove) {
  Fixture fixture(ReportFormat::sarif);
  const std::string line = "      A = N + NA";
  // A new writer for each list, so the occurrences are counted from 1 again.
  auto log_of = [&](const std::vector<Finding>& findings) {
    ReportWriter writer(nullptr, fixture.setup);
    for (const Finding& f : findings) writer.add(f, line);
    writer.finish();
    return fingerprints_of(writer.text());
  };
  // The target is empty because these findings name no entry.
  const std::string first = hex(finding_fingerprint("cr-in-line", "a.kvx", line, 8, "", 1));
  const std::string second = hex(finding_fingerprint("cr-in-line", "a.kvx", line, 8, "", 2));
  const std::string other =
      hex(finding_fingerprint("cr-in-line", "file:///elsewhere/b.kvx", line, 8, "", 1));
  // Were the two equal, the comparisons below could not tell the occurrences apart.
  ASSERT_NE(first, second);
  // Two identical lines of a file differ by their occurrence; another file counts anew.
  EXPECT_EQ(log_of({finding(1, 1, 8, Check::cr_in_line), finding(1, 3, 8, Check::cr_in_line),
                    finding(2, 1, 8, Check::cr_in_line)}),
            (std::vector<std::string>{first, second, other}));
  // Lines further down (or another finding between them) change neither.
  EXPECT_EQ(log_of({finding(1, 40, 8, Check::cr_in_line), finding(1, 41, 1, Check::long_line),
                    finding(1, 90, 8, Check::cr_in_line)})[2],
            second);
}

// In the table, N is at column 11 and the digits begin at 15. A length of 13 keeps N and two
// blanks; a line of 11 characters is shorter than that and stays whole, and a length of 0 cuts
// nothing.
TEST(ReportWriter, LeavesTheSequenceFieldOutOfAllButSequenceFieldFingerprints) {
  struct Case {
    std::string_view line;
    int32_t line_length;
    Check check;
    std::string_view text;
  } cases[] = {
      {"      A = N   00010", 13, Check::inside_identifier, "      A = N  "},
      {"      A = N   00010", 13, Check::sequence_field, "      A = N   00010"},
      {"      A = N", 13, Check::inside_identifier, "      A = N"},
      {"      A = N   00010", 0, Check::inside_identifier, "      A = N   00010"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fingerprint_text(c.line, c.line_length, c.check), c.text) << c.line;
  }
  // Through a log: renumbering the sequence field keeps a line's fingerprints but the
  // sequence-field finding's; the synonym file's lines go in whole.
  Fixture fixture(ReportFormat::sarif);
  fixture.setup.line_length = 13;
  auto log_of = [&](std::string_view numbers) {
    ReportWriter writer(nullptr, fixture.setup);
    // The text before the digits is 13 characters long, just the line length set above, so the
    // sequence field begins at column 14, where the sequence_field finding points.
    const std::string line = "      A = N  " + std::string(numbers);
    writer.add(finding(0, 1, 2, Check::duplicate_target), "/N/" + std::string(numbers) + "/");
    writer.add(finding(1, 1, 11, Check::inside_identifier, 0), line);
    writer.add(finding(1, 1, 14, Check::sequence_field), line);
    writer.finish();
    return fingerprints_of(writer.text());
  };
  const std::vector<std::string> before = log_of("00010");
  const std::vector<std::string> after = log_of("00020");
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  // The order is that of writing: the synonym file's finding, then columns 11 and 14 of the input
  // line. The first changes because its digits lie in the hashed text, the second keeps its hash
  // because they are cut off, and the third hashes the whole line.
  EXPECT_NE(before[0], after[0]);
  EXPECT_EQ(before[1], after[1]);
  EXPECT_NE(before[2], after[2]);
}

// What `file` holds, leaving its position at the end.
std::string file_text(std::FILE* file) {
  std::string text;
  std::rewind(file);
  // `c` is an int so that a byte 0xff is not taken for EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ReportWriter, WritesEachLineAtOnceForATerminalAndEverythingAtAFlush) {
  Fixture fixture(ReportFormat::gcc);
  auto line = [](int n) {
    return "a.kvx:" + std::to_string(n) +
           ":1: warning: a CR ends the line's data here; kalvo drops the characters behind it "
           "[-Wcr-in-line]\n";
  };
  for (const bool each_line : {false, true}) {
    // Set before the writer of this round is made, as both rounds share the fixture.
    fixture.setup.write_each_line = each_line;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ReportWriter writer(file, fixture.setup);
    writer.add(finding(1, 1, 1, Check::cr_in_line), "");
    writer.add(finding(1, 2, 1, Check::cr_in_line), "");
    // The first line is done once the second one's finding comes.
    EXPECT_EQ(file_text(file), each_line ? line(1) : "");
    writer.flush();
    EXPECT_EQ(file_text(file), line(1) + line(2));
    std::fclose(file);
  }
}

TEST(ReportWriter, WritesInBlocksLosesNothingAtAStopAndTellsOfAFailedWrite) {
  Fixture fixture(ReportFormat::gcc);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ReportWriter writer(file, fixture.setup);
    // A new line number each time, so each add() completes the line before it.
    for (int64_t line = 1; line <= 10000; ++line) {
      writer.add(finding(1, line, 1, Check::cr_in_line), "");
    }
    // Written while the run goes on, and never held whole.
    EXPECT_GT(std::ftell(file), 0);
    // The whole report is over a million bytes, so a bound of 131072 holds only if the text is
    // emptied as it is written.
    EXPECT_LT(writer.text().size(), size_t{1} << 17);
    writer.finish();
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(std::ftell(file), 10000 * 103 + 9 * 1 + 90 * 2 + 900 * 3 + 9000 * 4 + 1 * 5);
  }
  std::fclose(file);

  // A stop inside the checks leaves finish() out: what was found still goes out.
  std::FILE* stopped = std::tmpfile();
  ASSERT_NE(stopped, nullptr);
  { ReportWriter(stopped, fixture.setup).add(finding(1, 1, 1, Check::cr_in_line), ""); }
  EXPECT_EQ(std::ftell(stopped), 103 + 1);
  std::fclose(stopped);

  // On Linux this device opens normally but fails writes as a full disk would. Where it does not
  // exist the test is marked as skipped, after the checks above have run.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  ReportWriter writer(full, fixture.setup);
  writer.add(finding(1, 1, 1, Check::cr_in_line), "");
  // One short line may still fit in the stream's buffer, so the failure may not show before
  // finish() flushes it.
  writer.finish();
  EXPECT_TRUE(writer.failed());
  std::fclose(full);
}

}  // namespace
}  // namespace kalvo
