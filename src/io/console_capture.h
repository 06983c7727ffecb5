// Test support: points the console at a temporary file for the capture's lifetime, so a
// test can read back the exact bytes that the records and stops wrote.
#pragma once

#include <cstdio>
#include <string>

#include "io/console.h"

namespace kalvo {

class ConsoleCapture {
 public:
  // line_open: whether a console line is already open, as it is behind the progress line.
  explicit ConsoleCapture(bool line_open = false) : file_(std::tmpfile()) {
    console_state() = {fileno(file_), line_open};
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  ~ConsoleCapture() {
    console_state() = {1, false};
    std::fclose(file_);
  }
  std::string bytes() const {
    std::string out;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

}  // namespace kalvo
