// Compiler messages about a .for file, rewritten to name the .kvx line (and column) that
// the user edits: `gfortran -c prog.for 2>&1 | kalvo-check --translate prog`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check/output_map.h"

namespace kalvo {

// What the rewriting knows of one .kvx file and the .for file that kalvo made of it.
struct MessageTranslation {
  // The ways a message may spell the base name: as given, and for a relative name also
  // with "./" (and in a Windows folder ".\") in front and as an absolute path (debug
  // information, and so the linker, names the file by its absolute path). Each is
  // rewritten into the same spelling with ".kvx".
  std::vector<std::string> spellings;
  // Covers the lines that kalvo writes: a line behind it (kalvo stopped before it, or the
  // .for file is from another run) is left as the compiler named it.
  const OutputMap* map = nullptr;
  // The lines of the .for file without their line ends, viewing the text given to
  // make_message_translation. The compiler counts a tab in columns 1 to 6 as reaching
  // column 6, so its columns become byte columns only with the line's text at hand.
  std::vector<std::string_view> for_lines;
};

// `name`: the base name (prog for prog.kvx), `for_text`: the bytes of the .for file as
// the compiler read it (CR LF or LF line ends), which must outlive the result;
// `current_directory`: what a relative name is relative to, or empty to recognise the
// name only as given.
MessageTranslation make_message_translation(std::string_view name, const OutputMap& map,
                                            std::string_view for_text,
                                            std::string_view current_directory);

// The byte column (from 1) of the character that a fixed-form compiler reports at
// `compiler_column` of `for_line`, or 0 when that column lies behind the line's text.
int32_t byte_column_of(std::string_view for_line, int32_t compiler_column);

// Appends `message` (one line, without its line end) to `out` with every NAME.for:LINE
// and NAME.for:LINE:COLUMN that the map covers turned into NAME.kvx:RECORD and, where the
// column maps back unambiguously, NAME.kvx:RECORD:COLUMN; a column that does not map back
// is left out. The lines of a source excerpt ("    5 |   X = 1" and the caret line
// below it) quote the .for file and stay as they are, as does everything else.
void translate_message_line(std::string_view message, const MessageTranslation& translation,
                            std::string& out);

// Copies `in` to `out` line by line through translate_message_line, keeping each line's
// end as it came (LF, CR LF, or none at the end of the input), and hands each line on at
// once. One line buffer, reused.
// Returns false when reading or writing failed.
bool translate_messages(std::FILE* in, std::FILE* out, const MessageTranslation& translation);

}  // namespace kalvo
