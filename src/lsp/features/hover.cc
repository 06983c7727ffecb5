/*
 * Builds the hover text for one record and column. hover_at first tells what becomes of the
 * record: dropped, written as output lines, or lost to a stop. If the column lies on a replaced
 * target, it adds the result and the definitions responsible, and sets the range to that
 * occurrence. The append helpers write into one string and take the format, so that Markdown and
 * plain text follow the same path.
 */
#include "lsp/features/hover.h"

#include <algorithm>
#include <string_view>

#include "lsp/features/output_lines.h"

namespace kalvo::lsp {
namespace {

// Counts the longest unbroken row of `c`: for backticks, "a``b`" gives 2. Fences are made one
// longer than this.
size_t longest_run(std::string_view text, char c) {
  size_t longest = 0;
  size_t run = 0;
  for (const char k : text) {
    run = k == c ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Markdown inline code that shows `text` as it is, backticks and edge blanks included; in
// plain text the text in quotes, as kalvo-check's messages quote it.
void append_code(std::string& out, std::string_view text, HoverFormat format) {
  if (format == HoverFormat::plaintext) {
    out += '\'';
    out += text;
    out += '\'';
    return;
  }
  // A fence longer than any run inside cannot be closed by the text: `X` has runs of 1 and gets a
  // fence of 2. The padding keeps an edge backtick apart from the fence and makes up for the blank
  // that Markdown strips from both sides of inline code.
  const std::string fence(longest_run(text, '`') + 1, '`');
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' ||
                                     text.front() == ' ' || text.back() == ' ');
  out += fence;
  if (pad) out += ' ';
  out += text;
  if (pad) out += ' ';
  out += fence;
}

void append_number(std::string& out, int64_t n) { out += std::to_string(n); }

// Needs at least one line, since pop_back on an empty block would be undefined; hover_at checks
// first < end before calling. `end` is exclusive.
void append_output(std::string& out, const KalvoOutput& output, OutputLines lines,
                   HoverFormat format) {
  std::string block;
  for (int64_t k = lines.first; k < lines.end; ++k) {
    block += output_line(output, k);
    block += '\n';
  }
  if (format == HoverFormat::plaintext) {
    block.pop_back();
    out += "kalvo writes:\n\n";
    out += block;
    return;
  }
  // A fenced block needs at least three backticks, and more when the output has such a run itself:
  // a line with three gets a fence of four.
  const std::string fence(std::max<size_t>(3, longest_run(block, '`') + 1), '`');
  out += "kalvo writes:\n\n";
  out += fence;
  out += "fortran\n";
  out += block;
  out += fence;
}

void append_stop(std::string& out, const KalvoOutput& output, int64_t record) {
  if (output.stop_record == 0 || record < output.stop_record) {
    out += "kalvo writes nothing of this line.";
    return;
  }
  out += "kalvo stops ";
  if (output.stop_record == record) {
    out += "at this line with code ";
    append_number(out, output.stop_code);
    out += output.stop_code == 2000
               ? ": a synonym would make it longer than 255 columns"
               : ": splitting it at ';' and '%' would make it longer than 255 columns";
    out += "; nothing of it is written.";
    return;
  }
  out += "at line ";
  append_number(out, output.stop_record);
  out += " with code ";
  append_number(out, output.stop_code);
  out += "; nothing of this line is written.";
}

void append_definition(std::string& out, const SynonymFile& synonyms, std::string_view file_name,
                       int32_t entry, HoverFormat format) {
  // Entries count from 0 and lines from 1, so the line number is shown as it is and reduced by one
  // as an index.
  const int64_t line = synonyms.source.line_of_entry[static_cast<size_t>(entry)];
  out += "- ";
  // A list item in plain text too; the line is shown as it stands in the file.
  const std::string_view text = synonyms.lines[static_cast<size_t>(line - 1)];
  if (format == HoverFormat::plaintext) {
    out += text;
  } else {
    append_code(out, text, format);
  }
  out += " (";
  out += file_name;
  out += ", line ";
  append_number(out, line);
  out += ")\n";
}

}  // namespace

// `first` and `last` stay 0 until an occurrence is found, which leaves the hover to the line as a
// whole.
Hover hover_at(const KalvoOutput& output, const DocumentSubstitutions& substitutions,
               const SynonymFile& synonyms, std::string_view file_name, int64_t record,
               int32_t column, HoverFormat format) {
  Hover hover;
  if (record < 1 || record > substitutions.records()) return hover;
  std::string& out = hover.text;
  // Must come before the look at the output: a dropped record would otherwise be reported in
  // append_stop's words.
  if (substitutions.kind(record) == RecordKind::dropped) {
    out = format == HoverFormat::plaintext
              ? "kalvo drops this line (*:); nothing of it is written."
              : "kalvo drops this line (`*:`); nothing of it is written.";
    return hover;
  }
  const OutputLines lines = output_lines_of(output, record);
  if (lines.first < lines.end) {
    append_output(out, output, lines, format);
  } else {
    append_stop(out, output, record);
  }

  const Substitution* at = substitution_at(substitutions, record, column);
  if (at == nullptr) return hover;
  hover.first = at->first;
  hover.last = at->last;
  const SynonymTable& table = *synonyms.source.table;
  out += "\n\n";
  append_code(out, line_text(table.entries[static_cast<size_t>(at->entry)].target), format);
  // An overflowing replacement is never written, so the wording is conditional and shows no
  // result.
  if (at->overflows) {
    out += " would be replaced by:\n";
  } else if (at->becomes.empty()) {
    out += " is replaced by:\n";
  } else {
    out += " becomes ";
    append_code(out, at->becomes, format);
    out += ":\n";
  }
  append_definition(out, synonyms, file_name, at->entry, format);
  // The later entries that rewrote what this one inserted.
  for (const Substitution* s = at + 1; s != substitutions.end(record); ++s) {
    if (!s->direct && s->first <= at->last && s->last >= at->first) {
      append_definition(out, synonyms, file_name, s->entry, format);
    }
  }
  return hover;
}

}  // namespace kalvo::lsp
