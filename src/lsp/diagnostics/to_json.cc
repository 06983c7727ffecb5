/*
 * Builds the JSON text of diagnostics by appending to a string, with no JSON tree in between. For
 * a checked document, a record's findings are written once with lines relative to that record and
 * kept beside them; publishing copies that text and puts in the absolute lines, so edits that only
 * move a record down or up need no rewriting. Synonym file diagnostics take the same path through
 * append_diagnostic, but with absolute lines and nothing kept per record. Both share the message
 * texts held in SynonymState.
 */
#include "lsp/diagnostics/to_json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "check/check_names.h"

namespace kalvo::lsp {
namespace {

void append_number(std::string& out, int64_t value) {
  // The longest int64_t has 20 characters with its sign, so to_chars cannot run out of room and
  // its error code needs no look.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// A line relative to a record's first line is written as kRelative, the difference, and
// kRelativeEnd; JSON text holds no control bytes of its own, so the marks are found again
// when the record's text is published.
constexpr char kRelative = '\x01';
constexpr char kRelativeEnd = '\x02';

// `base_line` < 0: the line as it is.
void append_position(std::string& out, Position position, int64_t base_line) {
  out += "{\"line\":";
  if (base_line >= 0) {
    out += kRelative;
    append_number(out, position.line - base_line);
    out += kRelativeEnd;
  } else {
    append_number(out, position.line);
  }
  out += ",\"character\":";
  append_number(out, position.character);
  out += '}';
}

// The bytes of a text with its editor lines, and where each record's data ends.
struct Text {
  std::string_view bytes;
  const LineIndex& lines;

  // Records count from 1. A CR ends the data even with no LF after it; a last record without a
  // line ending runs to the end of the text.
  size_t data_end(int64_t record) const {
    const size_t start = offset_of_record(lines, record, 1);
    const size_t next = offset_of_record(lines, record + 1, 1);
    for (size_t at = start; at < next; ++at) {
      if (bytes[at] == '\r' || bytes[at] == '\n') return at;
    }
    return next;
  }
};

void append_range(std::string& out, const Text& text, size_t begin, size_t end,
                  PositionEncoding encoding, int64_t base_line = -1) {
  out += "{\"start\":";
  append_position(out, position_of(text.bytes, text.lines, begin, encoding), base_line);
  out += ",\"end\":";
  append_position(out, position_of(text.bytes, text.lines, end, encoding), base_line);
  out += '}';
}

// The end of the character that begins at `at` (one byte for anything but a whole UTF-8
// sequence).
size_t character_end(std::string_view bytes, size_t at, size_t limit) {
  if (at >= limit) return at;
  const auto lead = static_cast<unsigned char>(bytes[at]);
  // The bytes E2 82 AC give 3. If a continuation byte is missing or lies past the limit, the
  // length falls back to 1, as it does for a stray continuation byte.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t k = 1; k < length; ++k) {
    if (at + k >= limit || (static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) {
      length = 1;
      break;
    }
  }
  return std::min(at + length, limit);
}

// Whether a finding with an entry stands at an occurrence of the entry's target.
bool at_occurrence(Check check) {
  return check == Check::skipped_occurrence || check == Check::inside_identifier ||
         check == Check::edit_in_comment || check == Check::overflow;
}

// The caller has checked that the entry indexes both line_of_entry and the table. Lines here are
// absolute, since they belong to the synonym file and not to the record; a kept record text that
// includes them holds only as long as those lines do.
void append_definition(std::string& out, const SynonymState& synonyms, int32_t entry,
                       PositionEncoding encoding) {
  const Text text{synonyms.text, synonyms.lines};
  const int64_t line = synonyms.file.source.line_of_entry[static_cast<size_t>(entry)];
  out += "[{\"location\":{\"uri\":";
  append_utf8_json_string(out, synonyms.uri);
  out += ",\"range\":";
  append_range(out, text, offset_of_record(text.lines, line, 1), text.data_end(line), encoding);
  out += "},\"message\":";
  std::string message = "the definition of '";
  append_quoted(message, line_text(synonyms.table.entries[static_cast<size_t>(entry)].target));
  message += "'";
  append_utf8_json_string(out, message);
  out += "}]";
}

void append_diagnostic(std::string& out, const Text& text, const Finding& finding, int64_t record,
                       SynonymState& synonyms, bool in_synonym_file, PositionEncoding encoding,
                       int64_t base_line = -1) {
  const size_t data_end = text.data_end(record);
  // A column past the data is pulled back to its end, so begin never lies in the line ending or
  // the next record.
  const size_t begin = std::min(offset_of_record(text.lines, record, finding.column), data_end);
  size_t end = 0;
  // An entry can be negative, for a finding about no entry. Both bounds are tested because the
  // table and line_of_entry are each indexed with it below.
  const bool has_entry =
      finding.entry >= 0 && finding.entry < synonyms.table.count &&
      static_cast<size_t>(finding.entry) < synonyms.file.source.line_of_entry.size();
  if (finding.check == Check::cr_in_line) {
    // The CR itself, which ends the data.
    end = std::min(begin + 1, text.bytes.size());
  } else if (in_synonym_file || finding.check == Check::long_line) {
    end = data_end;
  } else if (has_entry && at_occurrence(finding.check)) {
    const size_t length =
        line_text(synonyms.table.entries[static_cast<size_t>(finding.entry)].target).size();
    // At least one byte, so that an empty target still marks something, but never past the data: a
    // 5-byte target at 40 in data ending at 43 gives 43.
    end = std::min(begin + std::max<size_t>(length, 1), data_end);
  } else {
    end = character_end(text.bytes, begin, data_end);
  }
  const CheckInfo& info = check_info(finding.check);
  out += "{\"range\":";
  append_range(out, text, begin, end, encoding, base_line);
  out += ",\"severity\":";
  out += info.is_error ? '1' : '2';
  out += ",\"code\":";
  append_utf8_json_string(out, info.name);
  out += ",\"source\":\"kalvo-check\",\"message\":";
  // The key has no line or column, so findings that differ only there share one text. A message
  // must therefore depend on nothing but the key and the synonym source.
  std::string& message =
      synonyms.messages[{static_cast<int>(finding.check), finding.entry, finding.value}];
  if (message.empty()) message = finding_message(finding, synonyms.file.source);
  append_utf8_json_string(out, message);
  // The definition the finding is about, unless the finding stands on it.
  if (has_entry &&
      !(in_synonym_file &&
        synonyms.file.source.line_of_entry[static_cast<size_t>(finding.entry)] == record)) {
    out += ",\"relatedInformation\":";
    append_definition(out, synonyms, finding.entry, encoding);
  }
  out += '}';
}

}  // namespace

void append_utf8_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      constexpr char kDigits[] = "0123456789abcdef";
      out += "\\u00";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

namespace {

// A record's diagnostics with their lines made absolute again.
void append_relative_lines(std::string& out, const std::string& cached, int64_t base) {
  // With base 41, a marked 2 comes out as 43. The kept text itself is not changed, so it can serve
  // again with another base.
  size_t at = 0;
  for (;;) {
    const size_t mark = cached.find(kRelative, at);
    if (mark == std::string::npos) break;
    out.append(cached, at, mark - at);
    const size_t end = cached.find(kRelativeEnd, mark);
    int64_t delta = 0;
    std::from_chars(cached.data() + mark + 1, cached.data() + end, delta);
    append_number(out, base + delta);
    at = end + 1;
  }
  out.append(cached, at, std::string::npos);
}

}  // namespace

// The keys of left_out are record numbers from 1, its values indexes into that record's findings;
// null leaves nothing out. The check must be in step with the document, as records[k] is read
// together with record_starts[k].
void append_document_diagnostics(std::string& out, const Document& document,
                                 DocumentFindings& check, SynonymState& synonyms,
                                 PositionEncoding encoding, const LeftOut* left_out,
                                 int64_t limit) {
  const Text text{document.text, document.lines};
  const std::vector<size_t>& starts = document.lines.line_starts;
  out.reserve(out.size() + 2 +
              static_cast<size_t>(std::min(check.records_with_findings, limit)) * 256);
  out += '[';
  bool first = true;
  // Lets the loop stop after the last record that has findings. A count too low would drop the
  // later records without notice.
  int64_t left = check.records_with_findings;
  int64_t written = 0;
  // Past the limit: the findings not shown, and the editor line of the first of them.
  int64_t not_shown = 0;
  int64_t first_not_shown = -1;
  for (size_t k = 0; k < check.records.size() && left > 0; ++k) {
    RecordCheck& record = check.records[k];
    if (record.findings.empty()) continue;
    --left;
    const auto out_of_baseline = left_out != nullptr ? left_out->find(static_cast<int64_t>(k) + 1)
                                                     : LeftOut::const_iterator();
    const bool filtered = left_out != nullptr && out_of_baseline != left_out->end();
    // Right only if the indexes left out of a record are distinct.
    const auto count = static_cast<int64_t>(record.findings.size() -
                                            (filtered ? out_of_baseline->second.size() : 0));
    if (count <= 0) continue;
    const size_t offset = document.lines.record_starts[k];
    // The last editor line starting at or before the record, from 0: with starts 0, 10, 25 and
    // offset 12, upper_bound gives index 2, so base is 1.
    const auto base = static_cast<int64_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                           starts.begin()) -
                      1;
    // Whole records only, so that a record's kept diagnostics serve as they are.
    if (not_shown > 0 || written + count > limit) {
      // After the first record that does not fit, later ones are held back too, even small ones,
      // so the notice can say "from this line on". With limit 10 and 8 written, a record of 3 and
      // then one of 1 make 4 not shown.
      if (first_not_shown < 0) first_not_shown = base;
      not_shown += count;
      continue;
    }
    written += count;
    if (filtered) {
      // Built anew each time and not kept, because record.diagnostics stands for all findings of
      // the record.
      std::string shown;
      for (size_t f = 0; f < record.findings.size(); ++f) {
        const std::vector<size_t>& skip = out_of_baseline->second;
        if (std::find(skip.begin(), skip.end(), f) != skip.end()) continue;
        if (!shown.empty()) shown += ',';
        append_diagnostic(shown, text, record.findings[f], static_cast<int64_t>(k) + 1, synonyms,
                          false, encoding, base);
      }
      if (!first) out += ',';
      first = false;
      append_relative_lines(out, shown, base);
      continue;
    }
    // Nothing here renews a text once made, so it has to be reset whenever the record's findings,
    // its bytes or the synonym data in it change, or the encoding does.
    if (record.diagnostics == nullptr) {
      record.diagnostics = std::make_unique<std::string>();
      for (const Finding& finding : record.findings) {
        if (!record.diagnostics->empty()) *record.diagnostics += ',';
        append_diagnostic(*record.diagnostics, text, finding, static_cast<int64_t>(k) + 1, synonyms,
                          false, encoding, base);
      }
    }
    if (!first) out += ',';
    first = false;
    append_relative_lines(out, *record.diagnostics, base);
  }
  // One diagnostic of severity 3, information, with an empty range at the start of the first line
  // held back. It comes on top of the limit.
  if (not_shown > 0) {
    if (!first) out += ',';
    out += "{\"range\":{\"start\":";
    append_position(out, {first_not_shown, 0}, -1);
    out += ",\"end\":";
    append_position(out, {first_not_shown, 0}, -1);
    out += "},\"severity\":3,\"source\":\"kalvo-check\",\"message\":";
    std::string message = std::to_string(not_shown);
    message += not_shown == 1 ? " more finding, from this line on, is"
                              : " more findings, from this line on, are";
    message += " not shown: at most " + std::to_string(limit) +
               " are published for a document; kalvo-check lists them all";
    append_utf8_json_string(out, message);
    out += '}';
  }
  out += ']';
}

// The line of a finding is its record number here. No limit applies, and base_line stays at its
// default, so no marks are written and the text can be published directly.
void append_synonym_diagnostics(std::string& out, SynonymState& synonyms,
                                const std::vector<Finding>& findings, PositionEncoding encoding) {
  const Text text{synonyms.text, synonyms.lines};
  out += '[';
  bool first = true;
  for (const Finding& finding : findings) {
    if (!first) out += ',';
    first = false;
    append_diagnostic(out, text, finding, finding.line, synonyms, true, encoding);
  }
  out += ']';
}

// The diagnostics go in unescaped and must be a finished JSON array, such as the two functions
// above append. Without a version the member is left out, not sent as null.
std::string publish_body(std::string_view uri, std::optional<int64_t> version,
                         std::string_view diagnostics) {
  std::string body =
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
  append_utf8_json_string(body, uri);
  if (version) {
    body += ",\"version\":";
    append_number(body, *version);
  }
  body += ",\"diagnostics\":";
  body += diagnostics;
  body += "}}";
  return body;
}

}  // namespace kalvo::lsp
