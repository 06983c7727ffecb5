/*
 * Turns findings into text and keeps them in order for a report. A finding carries only numbers:
 * its check, an entry index and a packed value. The message and note builders therefore unpack
 * that value with the header's helpers and look the entry up in the SynonymSource passed along,
 * which must be the one the checks ran with. Report::add collects findings as they come, and sort
 * is a separate step to call once they are all in. Text taken from the user's files reaches
 * messages through append_quoted, while fixed wording and numbers are appended directly.
 */
#include "check/report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "check/suppressions.h"
#include "synonyms/parse_definition.h"

namespace kalvo {
namespace {

// An empty result stands for "no such entry": no table, the -1 of a finding without an entry, or
// an index past the table's count. Callers can thus pass f.entry unchecked.
std::string_view entry_target(const SynonymSource& synonyms, int32_t entry) {
  if (synonyms.table == nullptr || entry < 0 || entry >= synonyms.table->count) return {};
  return line_text(synonyms.table->entries[static_cast<size_t>(entry)].target);
}

// Returns 0 for an entry whose line is not known; append_finding_note relies on that to leave out
// a note that would point nowhere.
int64_t entry_line(const SynonymSource& synonyms, int32_t entry) {
  return entry >= 0 && static_cast<size_t>(entry) < synonyms.line_of_entry.size()
             ? synonyms.line_of_entry[static_cast<size_t>(entry)]
             : 0;
}

// Whether another entry has the target of `entry`, so that the target alone does not
// tell which one a message is about.
bool shares_target(const SynonymSource& synonyms, int32_t entry) {
  // Flags worked out beforehand answer at once; without one for this entry, the loop below
  // compares it with the whole table on each call, which adds up in a report of many findings.
  if (entry >= 0 && static_cast<size_t>(entry) < synonyms.target_shared.size()) {
    return synonyms.target_shared[static_cast<size_t>(entry)];
  }
  const std::string_view target = entry_target(synonyms, entry);
  // This also guards the loop: with a null table the target is empty, so synonyms.table is never
  // dereferenced below.
  if (target.empty()) return false;
  for (int32_t k = 0; k < synonyms.table->count; ++k) {
    if (k != entry && entry_target(synonyms, k) == target) return true;
  }
  return false;
}

void number_to(std::string& out, int64_t value) {
  // The longest int64_t takes 20 characters with its sign, plus the terminating NUL, so nothing is
  // cut off and n is exactly the number of digits written.
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  out.append(digits, static_cast<size_t>(n));
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  for (const char c : text) {
    // Where char is signed, a byte such as 0xEF would be negative and print as FFFFFFEF; through
    // unsigned char it becomes \xEF, and a tab becomes \x09.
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
    // Offsets are kept instead of a view because sources may move in memory as it grows. They are
    // set on the by-value copy before it is stored; without keep_sources the range stays as the
    // caller gave it.
    finding.source_begin = sources.size();
    sources.append(source_line);
    finding.source_end = sources.size();
  }
  findings.push_back(finding);
}

void Report::sort() {
  // Being stable, the sort leaves findings that agree in all four keys in the order they were
  // added. The source ranges stay valid, since only the findings move and not the text they index.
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
      // Only the split needs its own value, as it has no entry to name; any other value is worded
      // as an overflow by the synonym in f.entry.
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
      // The value packs three fields: line length in the low 32 bits, split mark in the next 8,
      // direction in bit 40. For length_value(72, ';', false) this gives 72, ';' and false.
      const int32_t line_length = line_length_of_value(f.value);
      const char mark = split_mark_of_value(f.value);
      // Text of the sequence field came in front of the line length, or statement text
      // went behind it; first what took it there.
      const bool into_statement = into_statement_of_value(f.value);
      const std::string_view what =
          into_statement ? "the sequence field moves" : "this statement passes";
      // A split, a synonym, both or neither can have moved the text. With 72, ';', false and an
      // entry for N, a line-length finding reads: split from its line at ';' and grown by synonym
      // 'N', this statement passes column 72; the compiler ignores columns 73 and beyond.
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
      // mark_value stores place * 256 + mark, so the remainder is the mark and the quotient the
      // place. A ';' (59) in a comment (2) is 571: 571 % 256 = 59 and 571 / 256 = 2.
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
      // Each place's text above starts with the quote that closes the mark; this one closes it for
      // a value that matches no place.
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
    case Check::rejected_definition: {
      const int32_t code = rejection_code_of_value(f.value);
      out += "kalvo rejects this definition: ";
      out += rejection_reason(code);
      // What kalvo took the line for, and the form it wants.
      out += ": ";
      // The delimiter is whatever byte the line begins with, printable or not, so it is made a
      // string that append_quoted can escape.
      const std::string delimiter(1, delimiter_of_value(f.value));
      auto quoted_delimiter = [&] {
        out += '\'';
        append_quoted(out, delimiter);
        out += '\'';
      };
      // Tested before the codes, because the mark's first byte is then the delimiter and explains
      // the rejection whatever the code; it is shown as \xEF.
      if (byte_order_mark_of_value(f.value)) {
        out += "the file begins with a UTF-8 byte order mark, whose first byte ";
        quoted_delimiter();
        out += " is taken as the delimiter";
      } else if (code == 2 || code == 3) {
        quoted_delimiter();
        out += " in column 1 is taken as the delimiter";
        out += code == 2 ? " and does not come again" : " and comes only once more";
      } else if (code == 11 || code == 12) {
        out += code == 11 ? "the second delimiter " : "the third delimiter ";
        quoted_delimiter();
        out += code == 11 ? " stands right behind the first, so the target is empty"
                          : " stands right behind the second, so the synonym is empty";
      } else {
        // Any code not handled above ends up here, so a new rejection code needs a branch of its
        // own to be explained correctly.
        out += "the target or the synonym between the delimiters ";
        quoted_delimiter();
        out += " holds only blanks";
      }
      out += "; a definition has the form /target/synonym/";
      return;
    }
    case Check::byte_order_mark:
      out +=
          "the file begins with a UTF-8 byte order mark, which kalvo takes as columns 1 to 3 "
          "of this line";
      return;
    case Check::ignored_definition:
      out += "kalvo reads only the first 100 lines of the synonym file; this definition ";
      if (f.value == 1) {
        out += "is never read";
        return;
      }
      out += "and ";
      // The value counts this definition too: 4 reads as "and 3 more", and 1 was handled above.
      number(f.value - 1);
      out += " more are never read";
      return;
    case Check::duplicate_target:
      out += "target ";
      // f.entry is the earlier entry, not the duplicate. The short form is used because the target
      // is shared by definition and its line follows anyway.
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
      // f.entry is the entry that rewrites the inserted text, not the one whose synonym is being
      // reported.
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
      // Only the low byte holds the kind; the hash above it must be masked off before the cast.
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

namespace {

// The two words of a line that holds two and no '/', such as "NPTS 100" or "NPTS = 100":
// a definition written without its delimiters.
bool two_words(std::string_view line, std::string_view& first, std::string_view& second) {
  // Stops with n + 1 at the first word too many, so out is never written past its n elements and
  // the caller can tell "too many" from an exact fit.
  auto words = [&](std::string_view text, std::string_view* out, size_t n) {
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
      at = text.find_first_not_of(" \t", at);
      if (at == std::string_view::npos) break;
      const size_t end = std::min(text.find_first_of(" \t", at), text.size());
      if (count == n) return n + 1;
      out[count++] = text.substr(at, end - at);
      at = end;
    }
    return count;
  };
  if (line.find('/') != std::string_view::npos) return false;
  std::string_view found[3];
  size_t n = words(line, found, 3);
  // The '=' counts only when it stands apart: "NPTS = 100" gives three words and drops to two,
  // while "NPTS=100" is a single word and is refused.
  if (n == 3 && found[1] == "=") {
    found[1] = found[2];
    n = 2;
  }
  if (n != 2) return false;
  first = found[0];
  second = found[1];
  return true;
}

}  // namespace

bool append_finding_note(std::string& out, const Finding& f, const SynonymSource& synonyms,
                         std::string_view source_line, NotePlace& place) {
  // Set before any check is looked at, so place is valid even when the result is false. Every case
  // that can fail does so before it appends, which keeps out unchanged then.
  place = NotePlace{f.file, f.line, f.column};
  auto quoted_target = [&] {
    out += '\'';
    append_quoted(out, entry_target(synonyms, f.entry));
    out += '\'';
  };
  constexpr std::string_view kWithoutMark =
      "save the file without a byte order mark (as UTF-8 without BOM, or as ASCII)";
  switch (f.check) {
    case Check::duplicate_target:
      if (entry_line(synonyms, f.entry) <= 0) return false;
      // File 0 is the synonym file, and column 2 is where the target starts, behind the delimiter
      // in column 1.
      place = NotePlace{0, entry_line(synonyms, f.entry), 2};
      quoted_target();
      out += " is first defined here";
      return true;
    case Check::chained_synonym:
      if (entry_line(synonyms, f.entry) <= 0) return false;
      place = NotePlace{0, entry_line(synonyms, f.entry), 2};
      out += "the entry of ";
      quoted_target();
      out += " that rewrites it";
      return true;
    case Check::byte_order_mark:
      out += kWithoutMark;
      return true;
    case Check::rejected_definition: {
      if (byte_order_mark_of_value(f.value)) {
        out += kWithoutMark;
        return true;
      }
      std::string_view target;
      std::string_view synonym;
      // Codes above 3 are not about missing delimiters, so guessing at a definition written
      // without them would mislead. For "NPTS = 100" the note reads: to replace 'NPTS' by '100',
      // write /NPTS/100/.
      if (rejection_code_of_value(f.value) > 3 || !two_words(source_line, target, synonym)) {
        return false;
      }
      out += "to replace '";
      append_quoted(out, target);
      out += "' by '";
      append_quoted(out, synonym);
      out += "', write /";
      append_quoted(out, target);
      out += '/';
      append_quoted(out, synonym);
      out += '/';
      return true;
    }
    case Check::tab_continuation:
      out += "a label cannot follow ';': give this statement a line of its own";
      return true;
    case Check::line_length:
      out +=
          "continue the statement on a continuation line: '%', five blanks and a mark in "
          "column 6";
      return true;
    case Check::sequence_field:
      out += "take the sequence number off this line";
      return true;
    default:
      return false;
  }
}

// Builds a new string on each call; code that writes many findings can append to one text with
// append_finding_message instead.
std::string finding_message(const Finding& finding, const SynonymSource& synonyms) {
  std::string out;
  append_finding_message(out, finding, synonyms);
  return out;
}

}  // namespace kalvo
