#include "check/report.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "synonyms/parse_definition.h"

namespace kalvo {
namespace {

std::string_view entry_target(const SynonymSource& synonyms, int32_t entry) {
  if (synonyms.table == nullptr || entry < 0 || entry >= synonyms.table->count) return {};
  return line_text(synonyms.table->entries[static_cast<size_t>(entry)].target);
}

// 'TARGET', the way every message names an entry.
std::string quoted_target(const SynonymSource& synonyms, int32_t entry) {
  std::string out = "'";
  append_quoted(out, entry_target(synonyms, entry));
  out += '\'';
  return out;
}

int64_t entry_line(const SynonymSource& synonyms, int32_t entry) {
  return entry >= 0 && static_cast<size_t>(entry) < synonyms.line_of_entry.size()
             ? synonyms.line_of_entry[static_cast<size_t>(entry)]
             : 0;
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

std::string finding_message(const Finding& f, const SynonymSource& synonyms) {
  const std::string target = quoted_target(synonyms, f.entry);
  const std::string limit = std::to_string(f.value);
  const std::string past = std::to_string(f.value + 1);
  switch (f.check) {
    case Check::overflow:
      if (f.value == kOverflowBySplit) {
        return "splitting at ';' and '%' makes this line longer than 255 columns; kalvo stops "
               "here with code 2001";
      }
      return "synonym " + target +
             " makes this line longer than 255 columns; kalvo stops here with code 2000";
    case Check::line_length:
      if (f.entry >= 0) {
        return "synonym " + target + " makes this statement pass column " + limit +
               "; the compiler ignores columns " + past + " and beyond";
      }
      return "splitting the line makes this statement pass column " + limit +
             "; the compiler ignores columns " + past + " and beyond";
    case Check::tab_continuation:
      return std::string("the statement behind ';' begins with the digit '") +
             static_cast<char>(f.value) +
             "', so the compiler reads its line as a continuation line";
    case Check::split_in_string:
    case Check::split_in_comment: {
      const auto place = static_cast<MarkPlace>(f.value / 256);
      std::string text = "kalvo splits the line at this '";
      text += static_cast<char>(f.value % 256);
      switch (place) {
        case MarkPlace::character_constant:
          return text + "', which stands inside a character constant";
        case MarkPlace::hollerith_constant:
          return text + "', which stands inside a Hollerith constant";
        case MarkPlace::comment:
          return text + "', which stands in a comment";
        case MarkPlace::comment_line:
          return text + "', which stands on a comment line";
      }
      return text + "'";
    }
    case Check::long_line:
      return "the line has " + std::to_string(f.value) +
             " characters; kalvo drops those behind column 255";
    case Check::cr_in_line:
      return "a CR ends the line's data here; kalvo drops the characters behind it";
    case Check::skipped_occurrence:
      return "synonym " + target +
             " is not applied here: its search resumed behind a failed partial match and "
             "passed this occurrence";
    case Check::rejected_definition:
      return "kalvo rejects this definition: " +
             std::string(rejection_reason(static_cast<int32_t>(f.value)));
    case Check::ignored_definition:
      if (f.value == 1) {
        return "kalvo reads only the first 100 lines of the synonym file; this definition is "
               "never read";
      }
      return "kalvo reads only the first 100 lines of the synonym file; this definition and " +
             std::to_string(f.value - 1) + " more are never read";
    case Check::duplicate_target:
      return "target " + target + " is already defined on line " +
             std::to_string(entry_line(synonyms, f.entry)) + ", which replaces it first";
    case Check::edit_in_comment:
      return "synonym " + target + " replaces text in a comment";
    case Check::chained_synonym:
      return "this synonym holds the target " + target + " of the entry on line " +
             std::to_string(entry_line(synonyms, f.entry)) + ", which rewrites the inserted text";
    case Check::inside_identifier:
      return "synonym " + target + " replaces text inside a longer name or number";
    case Check::unused_synonym:
      return "synonym " + target + " replaces nothing in the checked files";
  }
  return {};
}

}  // namespace kalvo
