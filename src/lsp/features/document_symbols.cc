/*
 * Finds program units in what kalvo writes, not in the .kvx text, so that replaced and joined text
 * counts as the compiler sees it. StatementReader goes forward through the output lines and
 * gathers each statement with its continuation lines into text without blanks. unit_of and is_end
 * then recognise the statements that begin and end a unit by their leading words. program_units
 * keeps at most one unit open and turns output lines and columns back into records and input
 * columns through the output map.
 */
#include "lsp/features/document_symbols.h"

#include <array>
#include <optional>
#include <string_view>

#include "check/line_layout.h"
#include "lsp/features/output_lines.h"

namespace kalvo::lsp {
namespace {

bool is_comment_line(std::string_view line) {
  // An empty line must be settled first, as the next step reads its first character.
  if (line.empty()) return true;
  const char c = line[0];
  if (c == 'C' || c == 'c' || c == '*' || c == '!' || c == 'D' || c == 'd') return true;
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return upper(c) >= 'A' && upper(c) <= 'Z'; }
bool is_name_character(char c) {
  return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// A statement as the compiler reads it: its text from column 7 of its first line and of
// its continuation lines, without blanks, and where each character stood.
struct Statement {
  // The two strings and the two vectors below grow together, so index k means the same character
  // in all four.
  std::string text;   // as written
  std::string upper;  // the same in capitals
  std::vector<int64_t> line;
  std::vector<int32_t> column;
  // Output lines count from 1, so 0 means that no line has been taken yet.
  int64_t first_line = 0;
  int64_t last_line = 0;
};

// Reads in one direction only. It holds a reference to the output, which must outlive it.
class StatementReader {
 public:
  StatementReader(const KalvoOutput& output, int32_t line_length)
      : output_(output), line_length_(line_length) {}

  // The next statement, or none at the end of the output.
  std::optional<Statement> next() {
    Statement statement;
    // The quote is cleared for each statement but not for each line, since a character constant
    // may run on into a continuation line.
    quote_ = 0;
    for (; line_ <= output_.map.lines(); ++line_) {
      const std::string_view text = output_line(output_, line_);
      if (is_comment_line(text)) continue;
      lay_out(text);
      // The loop ends without advancing line_, so the next call reads this line again as the first
      // of its own statement.
      if (!statement.text.empty() && !continues_) break;
      if (statement.first_line == 0 && continues_) continue;  // a stray continuation
      if (statement.first_line == 0) statement.first_line = line_;
      statement.last_line = line_;
      for (size_t k = 0; k < text.size(); ++k) {
        const int16_t d = display_[k];
        const char c = text[k];
        // The limits are display columns, not byte positions, because a tab moves what follows it.
        // A line_length_ of 0 or less sets no limit on the right.
        if (d < 7 || (line_length_ > 0 && d > line_length_)) continue;
        // A '!' outside a character constant begins a comment.
        if (c == '\'' || c == '"') quote_ = quote_ == 0 ? c : quote_ == c ? 0 : quote_;
        // Only the rest of this line is dropped, and a continuation line may still follow. A
        // doubled quote as in 'IT''S' closes the constant and opens it again at once, so a '!'
        // behind it is still inside.
        if (c == '!' && quote_ == 0) break;
        if (c == ' ' || c == '\t') continue;
        statement.text += c;
        statement.upper += upper(c);
        statement.line.push_back(line_);
        // This is the byte position in the output line counted from 1, not the display column, as
        // the output map is asked with it later.
        statement.column.push_back(static_cast<int32_t>(k + 1));
      }
    }
    if (statement.first_line == 0) return std::nullopt;
    return statement;
  }

 private:
  void lay_out(std::string_view text) {
    display_columns(text.data(), static_cast<int32_t>(text.size()), display_.data());
    continues_ = false;
    for (size_t k = 0; k < text.size(); ++k) {
      // A blank, a '0' or a tab in column 6 begins a new statement. A line too short to reach
      // column 6 leaves continues_ false.
      if (display_[k] == 6) continues_ = text[k] != ' ' && text[k] != '0' && text[k] != '\t';
    }
  }

  const KalvoOutput& output_;
  int32_t line_length_;
  int64_t line_ = 1;
  bool continues_ = false;
  // The delimiter of the character constant open at this point of the statement, or 0.
  char quote_ = 0;
  std::array<int16_t, kLineWidth> display_{};
};

bool take(std::string_view& rest, std::string_view word) {
  // `rest` stays as it was where the word does not match, so callers can try one word after
  // another.
  if (!rest.starts_with(word)) return false;
  rest.remove_prefix(word.size());
  return true;
}

// A name, and nothing but an argument list (with names, '*' and commas) behind it.
size_t name_length(std::string_view rest) {
  if (rest.empty() || !is_letter(rest[0])) return 0;
  size_t n = 1;
  while (n < rest.size() && is_name_character(rest[n])) ++n;
  return n;
}

bool is_argument_list(std::string_view rest) {
  // Blanks are already gone, so the brackets must be the first and last characters. "()" passes,
  // as the loop then has nothing to read.
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
  rest = rest.substr(1, rest.size() - 2);
  while (!rest.empty()) {
    // Each argument a name or '*' (an alternate return).
    const size_t n = rest[0] == '*' ? 1 : name_length(rest);
    // Without this return an argument that is neither a name nor '*' would keep the loop at the
    // same place forever.
    if (n == 0) return false;
    rest.remove_prefix(n);
    if (!rest.empty() && !take(rest, ",")) return false;
  }
  return true;
}

// The type in front of FUNCTION, with its length, and how it is shown.
size_t type_length(std::string_view rest, std::string& shown) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes = {{
      {"DOUBLEPRECISION", "DOUBLE PRECISION"},
      {"DOUBLECOMPLEX", "DOUBLE COMPLEX"},
      {"INTEGER", "INTEGER"},
      {"REAL", "REAL"},
      {"COMPLEX", "COMPLEX"},
      {"LOGICAL", "LOGICAL"},
      {"CHARACTER", "CHARACTER"},
  }};
  // In "CHARACTER*(*)FUNCTIONF(X)" the type takes 9 characters and the length "*(*)" 4 more, so 13
  // is returned and `shown` is "CHARACTER*(*)". In "INTEGER*4FUNCTION" the digits end at the F.
  for (const auto& [type, name] : kTypes) {
    if (!rest.starts_with(type)) continue;
    size_t n = type.size();
    shown = name;
    if (n < rest.size() && rest[n] == '*') {
      size_t end = n + 1;
      if (end < rest.size() && rest[end] == '(') {
        end = rest.find(')', end);
        // With 0 the caller finds no FUNCTION at the front of the text and takes the statement for
        // no unit.
        if (end == std::string_view::npos) return 0;
        ++end;
      } else {
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
      }
      shown += rest.substr(n, end - n);
      n = end;
    }
    return n;
  }
  return 0;
}

// The unit that the statement begins, or none. `name_at` receives where its name begins
// in the statement's text.
std::optional<ProgramUnit> unit_of(const Statement& statement, size_t& name_at) {
  const std::string_view all = statement.upper;
  // An assignment (PROGRAMX = 1 is one) is no unit statement.
  if (all.find('=') != std::string_view::npos) return std::nullopt;
  std::string_view rest = all;
  ProgramUnit unit;
  bool arguments_allowed = false;
  bool arguments_needed = false;
  // With the blanks gone, the keyword and the name run together: "PROGRAM MAIN" arrives as
  // "PROGRAMMAIN" and leaves "MAIN".
  if (take(rest, "PROGRAM")) {
    unit.kind = ProgramUnit::Kind::program;
    unit.detail = "PROGRAM";
  } else if (take(rest, "SUBROUTINE")) {
    unit.kind = ProgramUnit::Kind::subroutine;
    unit.detail = "SUBROUTINE";
    arguments_allowed = true;
  } else if (take(rest, "BLOCKDATA")) {
    unit.kind = ProgramUnit::Kind::block_data;
    unit.detail = "BLOCK DATA";
    if (rest.empty()) {
      name_at = all.size();
      return unit;
    }
  } else {
    std::string type;
    // A FUNCTION without a type gives 0, and nothing is removed in front of the keyword.
    const size_t n = type_length(rest, type);
    rest.remove_prefix(n);
    if (!take(rest, "FUNCTION")) return std::nullopt;
    unit.kind = ProgramUnit::Kind::function;
    unit.detail = type.empty() ? "FUNCTION" : type + " FUNCTION";
    arguments_allowed = arguments_needed = true;
  }
  const size_t n = name_length(rest);
  if (n == 0) return std::nullopt;
  const std::string_view behind = rest.substr(n);
  // With nothing behind the name, only a FUNCTION is refused, as it needs its list:
  // "REALFUNCTIONAL" would otherwise be a function AL. With something behind it, the unit must
  // allow arguments and the rest must be a list, so "PROGRAMX(A)" is refused.
  if (behind.empty() ? arguments_needed : !arguments_allowed || !is_argument_list(behind)) {
    return std::nullopt;
  }
  // In "SUBROUTINES(A)" the whole has 14 characters and the rest 4, so the name begins at 10. It
  // is taken from `text` to keep the case as written.
  name_at = all.size() - rest.size();
  unit.name = statement.text.substr(name_at, n);
  return unit;
}

bool is_end(const Statement& statement) {
  std::string_view rest = statement.upper;
  if (!take(rest, "END")) return false;
  // The words are listed so that ENDIF or ENDDO does not close the unit.
  return rest.empty() || rest.starts_with("PROGRAM") || rest.starts_with("SUBROUTINE") ||
         rest.starts_with("FUNCTION") || rest.starts_with("BLOCKDATA");
}

}  // namespace

std::vector<ProgramUnit> program_units(const KalvoOutput& output, int32_t line_length) {
  std::vector<ProgramUnit> units;
  StatementReader reader(output, line_length);
  bool open = false;
  int64_t last_record = 0;
  // Nothing happens where no unit is open, so it may be called again after an END.
  auto close_unit = [&](int64_t record) {
    if (open) units.back().last_record = record;
    open = false;
  };
  while (const std::optional<Statement> statement = reader.next()) {
    const int64_t first = output.map.record(statement->first_line);
    size_t name_at = 0;
    if (std::optional<ProgramUnit> unit = unit_of(*statement, name_at)) {
      // A unit that begins before the last one saw its END closes that one at the statement
      // before, so the two do not overlap.
      close_unit(last_record);
      unit->first_record = first;
      // The name's columns in the .kvx line, where each of its characters stands there.
      const int64_t line = statement->line[name_at];
      // The name gets columns only if it stands whole on one output line of the unit's first
      // record and each character has an input column. If one character fails this, the name's
      // columns stay unset and the request selects the whole record.
      bool written = !unit->name.empty() && output.map.record(line) == first;
      for (size_t k = name_at; written && k < name_at + unit->name.size(); ++k) {
        written =
            statement->line[k] == line && output.map.input_column(line, statement->column[k]) > 0;
      }
      if (written) {
        unit->name_first = output.map.input_column(line, statement->column[name_at]);
        unit->name_last =
            output.map.input_column(line, statement->column[name_at + unit->name.size() - 1]);
      }
      units.push_back(std::move(*unit));
      open = true;
    }
    // The last line of the statement counts, so a unit whose END is continued reaches to the end
    // of it.
    last_record = output.map.record(statement->last_line);
    if (is_end(*statement)) close_unit(last_record);
  }
  // A unit still open at the end of the output ends at the last statement read.
  close_unit(last_record);
  return units;
}

}  // namespace kalvo::lsp
