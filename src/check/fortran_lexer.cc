#include "check/fortran_lexer.h"

#include <string_view>

#include "check/report.h"

namespace kalvo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_comment_mark(char c) {
  return c == 'C' || c == 'c' || c == '*' || c == '!' || c == 'D' || c == 'd';
}

// What a byte of statement text asks of the lexer: nothing but to be the statement's last
// character (plain), nothing at all (blank), a look whether it starts a number (digit), or
// a change of state (special: a mark, a comment, a constant's delimiter).
enum class Byte : uint8_t { plain, blank, digit, special };

constexpr std::array<Byte, 256> kBytes = [] {
  std::array<Byte, 256> bytes{};
  bytes[' '] = Byte::blank;
  bytes['\t'] = Byte::blank;
  for (char c = '0'; c <= '9'; ++c) bytes[static_cast<unsigned char>(c)] = Byte::digit;
  for (const char c : {';', '%', '!', '\'', '"'}) {
    bytes[static_cast<unsigned char>(c)] = Byte::special;
  }
  return bytes;
}();

}  // namespace

void FortranLexer::reset() {
  mode_ = Mode::fixed_start;
  carried_ = Mode::statement;
  hollerith_left_ = 0;
  fresh_statement();
}

void FortranLexer::fresh_statement() {
  previous_ = 0;
  before_previous_ = 0;
  prefix_length_ = 0;
  in_format_ = false;
}

void FortranLexer::lex_line(const char* text, int32_t length, const LineLayout& layout,
                            std::array<TextKind, kLineWidth>& kinds,
                            std::vector<MarkFinding>& found) {
  mode_ = Mode::fixed_start;
  comment_line_ = false;
  // A comment line between a statement and its continuation leaves the statement alone.
  bool whole_line_comment = false;
  int32_t last_display = 0;
  for (int32_t p = 1; p <= length; ++p) {
    // Runs of bytes that change nothing but their own kind (most of a line): statement
    // text once its first seven significant characters are known, comment text, the
    // inside of a character constant, and the sequence field anywhere.
    if (mode_ == Mode::statement && prefix_length_ == static_cast<int32_t>(prefix_.size())) {
      for (; p <= length; ++p) {
        const auto k = static_cast<size_t>(p - 1);
        if (layout.sequence[k]) {
          kinds[k] = TextKind::sequence;
          continue;
        }
        const char c = text[k];
        const Byte byte = kBytes[static_cast<unsigned char>(c)];
        // A digit may start a Hollerith constant unless it goes on a number, or follows a
        // letter or digit (but for a blank's in a FORMAT statement).
        if (byte == Byte::special || (byte == Byte::digit && !(p > 1 && is_digit(text[k - 1])) &&
                                      !((is_letter(previous_) || is_digit(previous_)) &&
                                        !(in_format_ && p > 1 && text[k - 1] == ' ')))) {
          break;
        }
        if (layout.display[k] > 0) last_display = layout.display[k];
        kinds[k] = TextKind::code;
        if (byte != Byte::blank) {
          before_previous_ = previous_;
          previous_ = c;
        }
      }
    } else if (mode_ == Mode::comment || mode_ == Mode::apostrophe || mode_ == Mode::quote) {
      const TextKind kind = mode_ == Mode::comment ? TextKind::comment : TextKind::character;
      const char delimiter = mode_ == Mode::apostrophe ? '\'' : mode_ == Mode::quote ? '"' : ';';
      for (; p <= length; ++p) {
        const auto k = static_cast<size_t>(p - 1);
        if (layout.sequence[k]) {
          kinds[k] = TextKind::sequence;
          continue;
        }
        const char c = text[k];
        if (c == ';' || c == '%' || c == delimiter) break;
        if (layout.display[k] > 0) last_display = layout.display[k];
        kinds[k] = kind;
      }
    }
    if (p > length) break;
    const auto i = static_cast<size_t>(p - 1);
    const char c = text[i];
    const int32_t d = layout.display[i];
    if (layout.sequence[i]) {
      kinds[i] = TextKind::sequence;
      continue;
    }
    if (d > 0) last_display = d;

    if (c == ';' || c == '%') {
      switch (mode_) {
        case Mode::apostrophe:
        case Mode::quote:
          kinds[i] = TextKind::character;
          found.push_back(
              {Check::split_in_string, p, mark_value(c, MarkPlace::character_constant)});
          continue;
        case Mode::hollerith:
          kinds[i] = TextKind::hollerith;
          found.push_back(
              {Check::split_in_string, p, mark_value(c, MarkPlace::hollerith_constant)});
          if (--hollerith_left_ == 0) mode_ = Mode::statement;
          continue;
        case Mode::comment:
          kinds[i] = TextKind::comment;
          found.push_back(
              {Check::split_in_comment, p,
               mark_value(c, comment_line_ ? MarkPlace::comment_line : MarkPlace::comment)});
          continue;
        default:
          break;
      }
      kinds[i] = TextKind::code;
      carried_ = Mode::statement;
      if (c == ';') {
        // Behind the separator text's tab, a digit 1 to 9 makes a continuation line.
        const int32_t behind = layout.behind_separator[i];
        if (behind > 0 && text[behind - 1] >= '1' && text[behind - 1] <= '9') {
          found.push_back({Check::tab_continuation, behind, text[behind - 1]});
        }
        mode_ = Mode::tab_start;
        mark_column_ = behind;
      } else {
        mode_ = Mode::fixed_start;
      }
      continue;
    }

    switch (mode_) {
      case Mode::fixed_start:
        if (d == 1 && is_comment_mark(c)) {
          kinds[i] = TextKind::comment;
          mode_ = Mode::comment;
          comment_line_ = true;
          whole_line_comment = p == 1;
          continue;
        }
        if (c == '!' && d != 6) {
          kinds[i] = TextKind::comment;
          mode_ = Mode::comment;
          continue;
        }
        if (c == '\t' && d <= 6) {
          kinds[i] = TextKind::label;
          mode_ = Mode::tab_start;
          mark_column_ = p + 1;
          continue;
        }
        if (d <= 5) {
          kinds[i] = TextKind::label;
          continue;
        }
        if (d == 6) {
          kinds[i] = TextKind::label;
          if (c != ' ' && c != '0') {
            mode_ = carried_;
          } else {
            fresh_statement();
            mode_ = Mode::statement;
          }
          continue;
        }
        fresh_statement();
        mode_ = Mode::statement;
        break;
      case Mode::tab_start:
        if (p < mark_column_) {
          // The blank that splitting drops.
          kinds[i] = TextKind::label;
          continue;
        }
        if (c >= '1' && c <= '9') {
          kinds[i] = TextKind::label;
          mode_ = carried_;
          continue;
        }
        fresh_statement();
        mode_ = Mode::statement;
        break;
      case Mode::apostrophe:
      case Mode::quote: {
        kinds[i] = TextKind::character;
        const char delimiter = mode_ == Mode::apostrophe ? '\'' : '"';
        if (c == delimiter) {
          // A doubled delimiter stands for itself.
          if (p < length && text[i + 1] == delimiter && !layout.sequence[i + 1]) {
            kinds[i + 1] = TextKind::character;
            ++p;
          } else {
            mode_ = Mode::statement;
            before_previous_ = previous_;
            previous_ = c;
          }
        }
        continue;
      }
      case Mode::hollerith:
        kinds[i] = TextKind::hollerith;
        if (--hollerith_left_ == 0) mode_ = Mode::statement;
        continue;
      case Mode::comment:
        kinds[i] = TextKind::comment;
        continue;
      case Mode::statement:
        break;
    }

    // Statement text.
    kinds[i] = TextKind::code;
    if (c == ' ' || c == '\t') continue;
    if (c == '!') {
      kinds[i] = TextKind::comment;
      mode_ = Mode::comment;
      continue;
    }
    if (c == '\'' || c == '"') {
      kinds[i] = TextKind::character;
      mode_ = c == '\'' ? Mode::apostrophe : Mode::quote;
      before_previous_ = previous_;
      previous_ = c;
      continue;
    }
    if (is_digit(c) && !(p > 1 && is_digit(text[i - 1]))) {
      // nH starts a Hollerith constant only where a constant may stand: behind an
      // opening parenthesis, a comma, an operator or a slash, behind the closing dot of
      // an operator such as .EQ., or behind a blank in a FORMAT statement. Behind a letter
      // the digits belong to a name.
      int32_t q = p;
      int64_t n = 0;
      while (q <= length && is_digit(text[q - 1]) && !layout.sequence[static_cast<size_t>(q - 1)]) {
        if (n < 1000) n = n * 10 + (text[q - 1] - '0');
        ++q;
      }
      const bool h = q <= length && (text[q - 1] == 'H' || text[q - 1] == 'h') &&
                     !layout.sequence[static_cast<size_t>(q - 1)];
      const bool may_start = previous_ == '(' || previous_ == ',' || previous_ == '*' ||
                             previous_ == '/' || previous_ == '=' ||
                             (previous_ == '.' && is_letter(before_previous_)) ||
                             (in_format_ && p > 1 && text[i - 1] == ' ');
      if (h && n >= 1 && may_start) {
        for (int32_t k = p; k <= q; ++k) kinds[static_cast<size_t>(k - 1)] = TextKind::code;
        // The H may end the line: the constant's blanks then start behind it.
        if (layout.display[static_cast<size_t>(q - 1)] > 0) {
          last_display = layout.display[static_cast<size_t>(q - 1)];
        }
        p = q;
        mode_ = Mode::hollerith;
        hollerith_left_ = static_cast<int32_t>(n);
        before_previous_ = previous_;
        previous_ = 'H';
        continue;
      }
    }
    if (prefix_length_ < static_cast<int32_t>(prefix_.size())) {
      prefix_[static_cast<size_t>(prefix_length_++)] = upper(c);
      if (prefix_length_ == static_cast<int32_t>(prefix_.size())) {
        in_format_ = std::string_view(prefix_.data(), prefix_.size()) == "FORMAT(";
      }
    }
    before_previous_ = previous_;
    previous_ = c;
  }

  // What a continuation line goes on with.
  if (whole_line_comment) return;
  switch (mode_) {
    case Mode::apostrophe:
    case Mode::quote:
      carried_ = mode_;
      break;
    case Mode::hollerith:
      // The constant takes the blanks up to the line length first.
      if (line_length > 0 && last_display < line_length) {
        hollerith_left_ -= line_length - last_display;
      }
      carried_ = hollerith_left_ > 0 ? Mode::hollerith : Mode::statement;
      break;
    default:
      carried_ = Mode::statement;
      break;
  }
}

}  // namespace kalvo
