#include "io/command_line.h"

#include <algorithm>
#include <cstring>

namespace kalvo {
namespace {

// Argument 0 is the program's own name. Filled once at start-up, before the run.
std::vector<std::string> g_arguments;

bool is_separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void set_arguments(int argc, const char* const* argv) {
  g_arguments.assign(argv, argv + std::max(argc, 0));
}

void set_arguments_from_command_line(std::string_view command_line) {
  g_arguments = split_command_line(command_line);
}

int32_t argument_count() {
  return g_arguments.empty() ? 0 : static_cast<int32_t>(g_arguments.size() - 1);
}

int32_t get_argument(int32_t n, Line& text) {
  if (n < 0 || n > argument_count()) return -1;
  const std::string& argument = g_arguments[static_cast<size_t>(n)];
  text = make_line(argument);
  return static_cast<int32_t>(std::min<size_t>(argument.size(), INT32_MAX));
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();

  // The program's name is taken as the system takes it: up to the closing quote when it
  // starts with one, else up to the first blank or tab, backslashes as they stand.
  while (i < n && is_separator(line[i])) ++i;
  if (i < n) {
    std::string name;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t stop = close == std::string_view::npos ? n : close;
      name.assign(line.substr(i + 1, stop - i - 1));
      i = close == std::string_view::npos ? n : close + 1;
    }
    while (i < n && !is_separator(line[i])) name += line[i++];
    words.push_back(std::move(name));
  }

  for (;;) {
    while (i < n && is_separator(line[i])) ++i;
    if (i == n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !is_separator(line[i]))) {
      if (line[i] == '\\') {
        size_t run = 0;
        while (i + run < n && line[i + run] == '\\') ++run;
        if (i + run < n && line[i + run] == '"') {
          word.append(run / 2, '\\');
          if (run % 2 == 1) {
            word += '"';
          } else {
            quoted = !quoted;
          }
          i += run + 1;
        } else {
          word.append(run, '\\');
          i += run;
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace kalvo
