// The command-line arguments, numbered from 1; number 0 is the program's own name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line.h"

namespace kalvo {

// Takes the arguments as the platform hands them over (argv).
void set_arguments(int argc, const char* const* argv);

// Takes the arguments from a raw command line, split by split_command_line.
void set_arguments_from_command_line(std::string_view command_line);

// The number of arguments, the program's own name not counted.
int32_t argument_count();

// Copies argument n into `text` (at most 255 characters, blanks behind) and returns its
// full length, also when that is longer than 255; -1, text unchanged, when there is none.
int32_t get_argument(int32_t n, Line& text);

// Splits a command line into words: blanks and tabs separate words; a stretch in double
// quotes belongs to its word; 2k backslashes before a quote give k backslashes and the
// quote delimits, 2k+1 give k backslashes and a literal quote; other backslashes stay.
std::vector<std::string> split_command_line(std::string_view command_line);

}  // namespace kalvo
