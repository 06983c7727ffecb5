#include "check/translate_messages.h"

namespace kalvo {
namespace {

constexpr std::string_view kForExtension = ".for:";
// The run-time library's place of an error or warning: "At line 4 of file prog.for", with
// " (unit = 5, file = 'stdin')" behind it for one of input or output.
constexpr std::string_view kRunTimeLine = "At line ";
constexpr std::string_view kRunTimeFile = " of file ";
// Longer numbers name no line of a .for file; they are left as they stand.
constexpr size_t kMaxDigits = 18;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A file name in a message starts the line or stands behind a blank, a quote or an
// opening bracket; behind anything else (a letter, a '/') NAME is the end of another name.
bool starts_a_name(std::string_view message, size_t at) {
  if (at == 0) return true;
  return std::string_view(" \t'\"`([{<,=").find(message[at - 1]) != std::string_view::npos;
}

// The number at `at`, and the position behind it; 0 digits or too many give -1.
int64_t number_at(std::string_view message, size_t& at) {
  size_t end = at;
  while (end < message.size() && is_digit(message[end])) ++end;
  if (end == at || end - at > kMaxDigits) return -1;
  int64_t value = 0;
  for (size_t i = at; i < end; ++i) value = value * 10 + (message[i] - '0');
  at = end;
  return value;
}

// GCC's excerpt lines: "    5 |       X = 1" and "      |       ^".
bool is_excerpt_line(std::string_view message) {
  size_t at = 0;
  while (at < message.size() && message[at] == ' ') ++at;
  if (at == 0) return false;
  while (at < message.size() && is_digit(message[at])) ++at;
  return message.substr(at, 2) == " |";
}

void append_number(std::string& out, int64_t value) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

// The .kvx column of compiler column `column` of .for line `line`, or 0.
int32_t input_column_of(const MessageTranslation& translation, int64_t line, int64_t column) {
  if (column < 1 || column > INT32_MAX || line > static_cast<int64_t>(translation.for_lines.size()))
    return 0;
  const int32_t byte = byte_column_of(translation.for_lines[static_cast<size_t>(line - 1)],
                                      static_cast<int32_t>(column));
  return byte == 0 ? 0 : translation.map->input_column(line, byte);
}

// Rewrites the location whose ".for:" stands at `extension` when a spelling of the name
// ends there; returns the position behind what it consumed, or 0 when it rewrote nothing.
size_t translate_location(std::string_view message, size_t from, size_t extension,
                          const MessageTranslation& translation, std::string& out) {
  for (const std::string& spelling : translation.spellings) {
    if (spelling.empty() || extension < spelling.size()) continue;
    const size_t name_at = extension - spelling.size();
    if (message.substr(name_at, spelling.size()) != spelling || !starts_a_name(message, name_at))
      continue;
    size_t at = extension + kForExtension.size();
    const int64_t line = number_at(message, at);
    const int64_t record = line < 1 ? 0 : translation.map->record(line);
    if (record == 0) return 0;

    out.append(message.substr(from, name_at - from));
    out += spelling;
    out += ".kvx:";
    append_number(out, record);
    // A column, or a range of columns, is kept only when all of it maps back.
    if (at + 1 < message.size() && message[at] == ':' && is_digit(message[at + 1])) {
      ++at;
      const int32_t first = input_column_of(translation, line, number_at(message, at));
      int32_t last = first;
      bool range = false;
      if (at + 1 < message.size() && message[at] == '-' && is_digit(message[at + 1])) {
        ++at;
        range = true;
        last = input_column_of(translation, line, number_at(message, at));
      }
      if (first != 0 && last != 0) {
        out += ':';
        append_number(out, first);
        if (range) {
          out += '-';
          append_number(out, last);
        }
      }
    }
    return at;
  }
  return 0;
}

// Rewrites the run-time place whose "At line " stands at `at_line` when a spelling of the
// name with ".for" follows, the name's end there; returns the position behind what it
// consumed, or 0 when it rewrote nothing.
size_t translate_run_time_place(std::string_view message, size_t from, size_t at_line,
                                const MessageTranslation& translation, std::string& out) {
  if (!starts_a_name(message, at_line)) return 0;
  size_t at = at_line + kRunTimeLine.size();
  const int64_t line = number_at(message, at);
  if (line < 1 || message.substr(at, kRunTimeFile.size()) != kRunTimeFile) return 0;
  at += kRunTimeFile.size();
  for (const std::string& spelling : translation.spellings) {
    if (spelling.empty() || message.substr(at, spelling.size()) != spelling ||
        message.substr(at + spelling.size(), 4) != ".for") {
      continue;
    }
    const size_t behind = at + spelling.size() + 4;
    if (behind < message.size() && message[behind] != ' ' && message[behind] != ',') continue;
    const int64_t record = translation.map->record(line);
    if (record == 0) return 0;
    out.append(message.substr(from, at_line - from));
    out += kRunTimeLine;
    append_number(out, record);
    out += kRunTimeFile;
    out += spelling;
    out += ".kvx";
    return behind;
  }
  return 0;
}

}  // namespace

MessageTranslation make_message_translation(std::string_view name, const OutputMap& map,
                                            std::string_view for_text,
                                            std::string_view current_directory) {
  MessageTranslation translation;
  translation.map = &map;
  translation.spellings.emplace_back(name);
  const bool relative =
      !name.empty() && name[0] != '/' && name[0] != '\\' && !(name.size() >= 2 && name[1] == ':');
  if (relative) {
    translation.spellings.push_back("./" + std::string(name));
    // A folder spelt with backslashes comes from Windows, whose tools join names so too.
    const bool windows = current_directory.find('\\') != std::string_view::npos;
    if (windows) translation.spellings.push_back(".\\" + std::string(name));
    if (!current_directory.empty()) {
      std::string absolute(current_directory);
      if (absolute.back() != '/' && absolute.back() != '\\') absolute += windows ? '\\' : '/';
      translation.spellings.push_back(absolute + std::string(name));
    }
  }
  while (!for_text.empty()) {
    const size_t end = for_text.find('\n');
    std::string_view line = for_text.substr(0, end);
    for_text.remove_prefix(end == std::string_view::npos ? for_text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    translation.for_lines.push_back(line);
  }
  return translation;
}

int32_t byte_column_of(std::string_view for_line, int32_t compiler_column) {
  if (compiler_column < 1) return 0;
  int32_t column = 0;
  for (size_t i = 0; i < for_line.size(); ++i) {
    column = for_line[i] == '\t' && column < 6 ? 6 : column + 1;
    if (column >= compiler_column) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

void translate_message_line(std::string_view message, const MessageTranslation& translation,
                            std::string& out) {
  if (translation.map == nullptr || is_excerpt_line(message)) {
    out.append(message);
    return;
  }
  size_t from = 0;
  size_t search = 0;
  while (true) {
    // The compiler's NAME.for:LINE, or the run-time library's "At line LINE of file
    // NAME.for", whichever comes first.
    const size_t extension = message.find(kForExtension, search);
    const size_t run_time = message.find(kRunTimeLine, search);
    if (extension == std::string_view::npos && run_time == std::string_view::npos) break;
    const bool place = run_time < extension;
    const size_t found = place ? run_time : extension;
    const size_t behind = place ? translate_run_time_place(message, from, found, translation, out)
                                : translate_location(message, from, found, translation, out);
    if (behind != 0) {
      from = behind;
      search = behind;
    } else {
      search = found + 1;
    }
  }
  out.append(message.substr(from));
}

bool translate_messages(std::FILE* in, std::FILE* out, const MessageTranslation& translation) {
  std::string line;
  std::string translated;
  bool written = true;
  auto flush_line = [&](bool ends) {
    std::string_view message(line);
    const bool cr = ends && !message.empty() && message.back() == '\r';
    if (cr) message.remove_suffix(1);
    translated.clear();
    translate_message_line(message, translation, translated);
    if (cr) translated += '\r';
    if (ends) translated += '\n';
    // Each line is handed on at once: a build that is still running shows its messages
    // as they come, also through a pipe.
    if (std::fwrite(translated.data(), 1, translated.size(), out) != translated.size() ||
        std::fflush(out) != 0)
      written = false;
    line.clear();
  };
  for (int c; (c = std::getc(in)) != EOF;) {
    if (c == '\n') {
      flush_line(true);
    } else {
      line += static_cast<char>(c);
    }
  }
  const bool read = !std::ferror(in);
  if (!line.empty()) flush_line(false);
  return read && std::fflush(out) == 0 && written && !std::ferror(out);
}

}  // namespace kalvo
