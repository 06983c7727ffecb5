#include "check/report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "check/suppressions.h"
#include "synonyms/parse_definition.h"

namespace kalvo {
namespace {

std::string_view entry_target(const SynonymSource& synonyms, int32_t entry) {
  if (synonyms.table == nullptr || entry < 0 || entry >= synonyms.table->count) return {};
  return line_text(synonyms.table->entries[static_cast<size_t>(entry)].target);
}

int64_t entry_line(const SynonymSource& synonyms, int32_t entry) {
  return entry >= 0 && static_cast<size_t>(entry) < synonyms.line_of_entry.size()
             ? synonyms.line_of_entry[static_cast<size_t>(entry)]
             : 0;
}

// Whether another entry has the target of `entry`, so that the target alone does not
// tell which one a message is about.
bool shares_target(const SynonymSource& synonyms, int32_t entry) {
  if (entry >= 0 && static_cast<size_t>(entry) < synonyms.target_shared.size()) {
    return synonyms.target_shared[static_cast<size_t>(entry)];
  }
  const std::string_view target = entry_target(synonyms, entry);
  if (target.empty()) return false;
  for (int32_t k = 0; k < synonyms.table->count; ++k) {
    if (k != entry && entry_target(synonyms, k) == target) return true;
  }
  return false;
}

void number_to(std::string& out, int64_t value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  out.append(digits, static_cast<size_t>(n));
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
}

void Report::add(Finding finding, std::string_view source_line) {
  if (keep_sources) {
    finding.source_begin = sources.size();
    sources.append(source_line);
    finding.source_end = sources.size();
  }
  findings.push_back(finding);
}

void Report::sort() {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line, a.column, a.check) <
           std::tie(b.file, b.line, b.column, b.check);
  });
}

void append_finding_message(std::string& out, const Finding& f, const SynonymSource& synonyms) {
  // Appended piece by piece, so that a report of many findings grows one text only.
  auto target_alone = [&] {
    out += '\'';
    append_quoted(out, entry_target(synonyms, f.entry));
    out += '\'';
  };
  // The entry's target; where another entry has the same one, with its line too.
  auto target = [&] {
    target_alone();
    if (!shares_target(synonyms, f.entry)) return;
    out += " defined on line ";
    number_to(out, entry_line(synonyms, f.entry));
    out += " of ";
    append_quoted(out, synonyms.name);
  };
  auto number = [&](int64_t value) { number_to(out, value); };
  switch (f.check) {
    case Check::overflow:
      if (f.value == kOverflowBySplit) {
        out +=
            "splitting at ';' and '%' makes this line longer than 255 columns; kalvo stops "
            "here with code 2001";
        return;
      }
      out += "synonym ";
      target();
      out += " makes this line longer than 255 columns; kalvo stops here with code 2000";
      return;
    case Check::line_length:
    case Check::sequence_field: {
      const int32_t line_length = line_length_of_value(f.value);
      const char mark = split_mark_of_value(f.value);
      // Text of the sequence field came in front of the line length, or statement text
      // went behind it; first what took it there.
      const bool into_statement = into_statement_of_value(f.value);
      const std::string_view what =
          into_statement ? "the sequence field moves" : "this statement passes";
      if (mark != 0) {
        out += "split from its line at '";
        out += mark;
        out += '\'';
        if (f.entry >= 0) {
          out += into_statement ? " and shortened by synonym " : " and grown by synonym ";
          target();
        }
        out += ", ";
        out += what;
      } else if (f.entry >= 0) {
        out += "synonym ";
        target();
        out += into_statement ? " moves the sequence field" : " makes this statement pass";
      } else {
        out += what;
      }
      if (into_statement) {
        out += " in front of column ";
        number(int64_t{line_length} + 1);
        out += "; the compiler reads it as statement text";
        return;
      }
      out += " column ";
      number(line_length);
      if (f.check == Check::sequence_field) out += " into the sequence field";
      out += "; the compiler ignores columns ";
      number(int64_t{line_length} + 1);
      out += " and beyond";
      return;
    }
    case Check::tab_continuation:
      out += "the statement behind ';' begins with the digit '";
      out += static_cast<char>(f.value);
      out += "', so the compiler reads its line as a continuation line";
      return;
    case Check::split_in_string:
    case Check::split_in_comment:
      out += "kalvo splits the line at this '";
      out += static_cast<char>(f.value % 256);
      switch (static_cast<MarkPlace>(f.value / 256)) {
        case MarkPlace::character_constant:
          out += "', which stands inside a character constant";
          return;
        case MarkPlace::hollerith_constant:
          out += "', which stands inside a Hollerith constant";
          return;
        case MarkPlace::comment:
          out += "', which stands in a comment";
          return;
        case MarkPlace::comment_line:
          out += "', which stands on a comment line";
          return;
      }
      out += '\'';
      return;
    case Check::long_line:
      out += "the line has ";
      number(f.value);
      out += " characters; kalvo drops those behind column 255";
      return;
    case Check::cr_in_line:
      out += "a CR ends the line's data here; kalvo drops the characters behind it";
      return;
    case Check::skipped_occurrence:
      out += "synonym ";
      target();
      out +=
          " is not applied here: its search resumed behind a failed partial match and "
          "passed this occurrence";
      return;
    case Check::rejected_definition:
      out += "kalvo rejects this definition: ";
      out += rejection_reason(static_cast<int32_t>(f.value));
      return;
    case Check::ignored_definition:
      out += "kalvo reads only the first 100 lines of the synonym file; this definition ";
      if (f.value == 1) {
        out += "is never read";
        return;
      }
      out += "and ";
      number(f.value - 1);
      out += " more are never read";
      return;
    case Check::duplicate_target:
      out += "target ";
      target_alone();
      out += " is already defined on line ";
      number(entry_line(synonyms, f.entry));
      out += ", which replaces it first";
      return;
    case Check::edit_in_comment:
      out += "synonym ";
      target();
      out += " replaces text in a comment";
      return;
    case Check::chained_synonym:
      out += "this synonym holds the target ";
      target_alone();
      out += " of the entry on line ";
      number(entry_line(synonyms, f.entry));
      out += ", which rewrites the inserted text";
      return;
    case Check::inside_identifier:
      out += "synonym ";
      target();
      out += " replaces text inside a longer name or number";
      return;
    case Check::unused_synonym:
      out += "synonym ";
      target_alone();
      out += " replaces nothing in the checked files";
      return;
    case Check::bad_suppression: {
      const auto quoted = [&] {
        out += '\'';
        append_quoted(out, std::string_view(f.quoted.data(), f.quoted_size));
        if (f.quoted_size == kQuotedNameSize) out += "...";
        out += '\'';
      };
      switch (static_cast<BadSuppression>(bad_suppression_of_value(f.value))) {
        case BadSuppression::unknown_check:
          quoted();
          out += " is no check of kalvo-check";
          return;
        case BadSuppression::no_check:
          out += "a check's name is missing here";
          return;
        case BadSuppression::unknown_word:
          quoted();
          out += " is no suppression: write disable-next-line, disable or enable";
          return;
        case BadSuppression::not_disabled:
          quoted();
          out += " is not disabled here, so there is nothing to enable";
          return;
        case BadSuppression::already_disabled:
          quoted();
          out += " is already disabled here";
          return;
      }
      return;
    }
    case Check::unused_suppression:
      out += "this suppression of '";
      out += check_info(static_cast<Check>(f.value)).name;
      out += "' suppresses no finding";
      return;
  }
}

std::string finding_message(const Finding& finding, const SynonymSource& synonyms) {
  std::string out;
  append_finding_message(out, finding, synonyms);
  return out;
}

}  // namespace kalvo
