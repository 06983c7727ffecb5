// The program units of a .kvx document, read from the .for text that kalvo writes of it
// and placed at the .kvx lines they came from: for outline views and symbol search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_input.h"

namespace kalvo::lsp {

struct ProgramUnit {
  enum class Kind : uint8_t { program, subroutine, function, block_data };
  Kind kind = Kind::program;
  // As kalvo's output spells it, blanks left out; empty for a BLOCK DATA without a name.
  std::string name;
  // The statement's keywords: "PROGRAM", "SUBROUTINE", "REAL*8 FUNCTION", "BLOCK DATA".
  std::string detail;
  // The input records from the unit's first statement to its END statement (or to the
  // record before the next unit, or the last one written, where there is no END).
  int64_t first_record = 0;
  int64_t last_record = 0;
  // The input columns of the name in first_record (both included); 0 where the name does
  // not stand there as written (a synonym made it, or a continuation line holds it).
  int32_t name_first = 0;
  int32_t name_last = 0;
  friend bool operator==(const ProgramUnit&, const ProgramUnit&) = default;
};

// `line_length`: the columns the compiler reads (0 for all).
std::vector<ProgramUnit> program_units(const KalvoOutput& output, int32_t line_length);

}  // namespace kalvo::lsp
