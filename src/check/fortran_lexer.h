// What each column of an edited line is to a fixed-form FORTRAN 77 compiler, read the way
// its writer meant it: a ';' or '%' inside a character constant does not end the
// constant, even though kalvo splits there. Character and Hollerith constants and the
// statement they stand in carry over to continuation lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "check/check_names.h"
#include "line.h"

namespace kalvo {

enum class TextKind : uint8_t {
  code,
  label,      // columns 1 to 6: label, continuation mark, the tab that ends them
  character,  // inside an apostrophe or quote constant, its delimiters included
  hollerith,  // the characters of nH...
  comment,    // behind a '!', or a whole comment line
  sequence,   // input text behind the line length, and still behind it: never read
};

// Where the columns of the edited line (counted from 1, element p - 1 for column p) land
// in kalvo's output.
struct LineLayout {
  // The column of the output line, as a compiler counts it; 0 for a blank that splitting
  // drops.
  std::array<int16_t, kLineWidth> display{};
  // For a ';': the edited column whose character comes right behind the separator text,
  // or 0 when none does.
  std::array<int16_t, kLineWidth> behind_separator{};
  std::array<bool, kLineWidth> sequence{};
};

// A finding about a column of the edited line (split-in-string, split-in-comment,
// tab-continuation), with the value its message takes.
struct MarkFinding {
  Check check;
  int32_t column;
  int64_t value;
};

class FortranLexer {
 public:
  // Every line is read as the first of a file.
  void reset();
  // Classifies columns 1 to `length` of `text` (the line with all synonyms applied, before
  // splitting) into `kinds` and appends the findings about its marks to `found`.
  void lex_line(const char* text, int32_t length, const LineLayout& layout,
                std::array<TextKind, kLineWidth>& kinds, std::vector<MarkFinding>& found);

  // Whether the last line read ends inside a character or Hollerith constant.
  bool in_constant() const {
    return mode_ == Mode::apostrophe || mode_ == Mode::quote || mode_ == Mode::hollerith;
  }

  // Where the text behind the last line read stands: for constants that go on in a
  // continuation line.
  enum class Mode : uint8_t {
    fixed_start,
    tab_start,
    statement,
    apostrophe,
    quote,
    hollerith,
    comment
  };

 private:
  void fresh_statement();

  Mode mode_ = Mode::fixed_start;
  // What a continuation line goes on with: the statement's state at the end of the line
  // before (apostrophe, quote, hollerith or statement).
  Mode carried_ = Mode::statement;
  int32_t hollerith_left_ = 0;
  bool comment_line_ = false;
  // The edited column of the first character behind a tab that may be a continuation
  // mark.
  int32_t mark_column_ = 0;
  // The statement so far: its last two significant characters, and whether it is a
  // FORMAT statement (its first seven significant characters spell "FORMAT(").
  char previous_ = 0;
  char before_previous_ = 0;
  std::array<char, 7> prefix_{};
  int32_t prefix_length_ = 0;
  bool in_format_ = false;

 public:
  // The line length (0: none); a Hollerith constant that the line's end cuts goes on
  // with the blanks up to it.
  int32_t line_length = 72;
};

}  // namespace kalvo
