// A second, deliberately plain model of the program, written with std::string and no
// regard for speed, against which the fuzz targets and the stress tests compare the real
// code. It shares no code with src/: where the two disagree, one of them is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::reference {

inline constexpr size_t kWidth = 255;

inline bool blank_or_nul(char c) { return c == ' ' || c == '\0'; }

// The text of a 255-column slot: its columns up to the last one that is neither blank nor
// NUL.
inline std::string text_of(std::string_view columns) {
  size_t n = columns.size();
  while (n > 0 && blank_or_nul(columns[n - 1])) --n;
  return std::string(columns.substr(0, n));
}

// `text` in 255 columns, blanks behind.
inline std::string padded(std::string_view text) {
  std::string columns(text.substr(0, kWidth));
  columns.resize(kWidth, ' ');
  return columns;
}

// The data of each record of a file, whole. Ctrl-Z and NUL bytes at the very end are no
// data; a record is cut at its LF, its data at the first CR.
inline std::vector<std::string> record_data(std::string_view file) {
  size_t size = file.size();
  while (size > 0 && (file[size - 1] == '\x1a' || file[size - 1] == '\0')) --size;
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < size) {
    size_t lf = file.find('\n', pos);
    if (lf == std::string_view::npos || lf >= size) lf = size;
    const std::string_view record = file.substr(pos, lf - pos);
    out.emplace_back(record.substr(0, record.find('\r')));
    pos = lf + 1;
  }
  return out;
}

// The records of a file as they reach a line: 255 columns each.
inline std::vector<std::string> records(std::string_view file) {
  std::vector<std::string> out;
  for (const std::string& data : record_data(file)) out.push_back(padded(data));
  return out;
}

// Result code of a definition line; target and synonym receive the texts (as stored in
// the slots, 255 columns) when both delimiters were found.
inline int32_t parse_definition(const std::string& line, std::string& target,
                                std::string& synonym) {
  const std::string text = text_of(line);
  const char d = line[0];
  const size_t p2 = text.find(d, 1);
  if (p2 == std::string::npos) return 2;
  if (p2 == 1) return 11;
  const size_t p3 = text.find(d, p2 + 1);
  if (p3 == std::string::npos) return 3;
  if (p3 == p2 + 1) return 12;
  target = padded(text.substr(1, p2 - 1));
  synonym = padded(text.substr(p2 + 1, p3 - p2 - 1));
  if (text_of(target).empty() || text_of(synonym).empty()) return 20;
  return 0;
}

struct Entry {
  std::string target;  // the texts, without trailing blanks and NULs
  std::string synonym;
};

// The search of one entry's target from column `start` (1-based) on; 0 when none. After a
// failed partial match the search resumes behind the failing column.
inline int32_t find(const std::string& line, const std::string& target, int32_t start) {
  const auto l = static_cast<int32_t>(line.size());
  const auto t = static_cast<int32_t>(target.size());
  int32_t s = start;
  for (;;) {
    if (l - s + 1 < t) return 0;
    int32_t p = 0;
    for (int32_t c = s; c <= l; ++c) {
      if (line[static_cast<size_t>(c - 1)] == target[0]) {
        p = c;
        break;
      }
    }
    if (p == 0 || l - p + 1 < t) return 0;
    int32_t m = 0;
    for (int32_t k = 1; k < t; ++k) {
      if (line[static_cast<size_t>(p + k - 1)] != target[static_cast<size_t>(k)]) {
        m = p + k;
        break;
      }
    }
    if (m == 0) return p;
    s = m + 1;
  }
}

// `line` is the text (no trailing blanks). Applies every entry; false, with `line` as it
// was before the substitution that would pass column 255, on overflow.
inline bool apply_table(std::string& line, const std::vector<Entry>& table) {
  for (const Entry& entry : table) {
    int32_t column = 1;
    for (;;) {
      column = find(line, entry.target, column);
      if (column == 0) break;
      const auto c = static_cast<size_t>(column - 1);
      const size_t t = entry.target.size();
      const size_t tail = line.size() - (c + t);
      if (line.size() - t + entry.synonym.size() > kWidth) return false;
      line = line.substr(0, c) + entry.synonym + line.substr(c + t);
      line = text_of(line);
      if (tail == 0 && column > 1) break;
      column += static_cast<int32_t>(entry.synonym.size());
    }
  }
  return true;
}

// The expansion of the separators and break marks of a text, without any cut. The run
// uses ";" with CR LF TAB and "%" with CR LF.
inline std::string split(const std::string& text, char separator = ';', char break_mark = '%',
                         std::string_view separator_text = "\r\n\t",
                         std::string_view break_text = "\r\n") {
  std::string out;
  bool after_separator = false;
  for (char c : text) {
    if (c == separator) {
      out += separator_text;
      after_separator = true;
    } else if (c == break_mark) {
      out += break_text;
      after_separator = false;
    } else if (after_separator && c == ' ') {
      after_separator = false;
    } else {
      after_separator = false;
      out += c;
    }
  }
  return out;
}

// Iw: right-justified, w asterisks when it does not fit.
inline std::string iw(int64_t value, size_t w) {
  std::string digits = std::to_string(value);
  if (digits.size() > w) return std::string(w, '*');
  return std::string(w - digits.size(), ' ') + digits;
}

// What a whole run gives for a kalvo.syn (absent when `synonyms` is null) and an input
// file, with the argument "prog": the console bytes, the exit status, and the output file
// (absent before the run; created by it).
struct Run {
  std::string console;
  int status = 0;
  std::string output;
};

inline Run run(const std::string* synonyms, std::string_view input) {
  Run r;
  r.console = "\r\nKalvo V1.23 F-77 prepocessor.\r\nDefining synonyms...";
  std::vector<Entry> table;
  bool rejected = false;
  if (synonyms != nullptr) {
    const std::vector<std::string> lines = records(*synonyms);
    for (size_t n = 1; n <= lines.size() && n <= 100; ++n) {
      const std::string& line = lines[n - 1];
      if (line[0] == '*' || text_of(line).empty()) continue;
      std::string target;
      std::string synonym;
      const int32_t code = parse_definition(line, target, synonym);
      if (code == 0) {
        table.push_back({text_of(target), text_of(synonym)});
        continue;
      }
      rejected = true;
      r.console += "\r\nError in" + iw(static_cast<int64_t>(n), 4) + " line of kalvo.syn:";
      switch (code) {
        case 2:
        case 3:
          r.console += iw(code, 2) + "-d delimiter not found";
          break;
        case 11:
          r.console += " target not found";
          break;
        case 12:
          r.console += " synonym not found";
          break;
        default:
          r.console += " blank target or synonym";
          break;
      }
    }
  }
  r.console += rejected ? "\r\n" : "\r";
  r.console += table.empty() ? "No synonyms defined." : "Synonyms defined.   ";
  r.console += "\r\n";

  const std::vector<std::string> lines = records(input);
  for (size_t n = 1;; ++n) {
    r.console += "\rReading line " + iw(static_cast<int64_t>(n), 10) + "...";
    if (n > lines.size()) break;
    const std::string& line = lines[n - 1];
    if (line[0] == '*' && line[1] == ':') continue;
    std::string text = text_of(line);
    if (line[0] != '*' && line[0] != 'C' && line[0] != 'c') {
      if (!apply_table(text, table)) {
        r.console += "\r\n\r\nLine" + iw(static_cast<int64_t>(n), 6) +
                     " truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n";
        r.status = 208;
        return r;
      }
      text = split(text);
      if (text.size() > kWidth) {
        r.console += "\r\n\r\nLine" + iw(static_cast<int64_t>(n), 6) +
                     " truncated when substituting EOL.\r\nReturn code 2001\r\n\r\n";
        r.status = 209;
        return r;
      }
      text = text_of(text);
    }
    r.output += text + "\r\n";
  }
  r.console += "\r" + std::string(26, ' ') + "\r\nStop - Program terminated.\r\n\r\n";
  return r;
}

}  // namespace kalvo::reference
