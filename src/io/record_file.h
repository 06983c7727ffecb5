// Plain text files read and written record by record through a block buffer.
//
// Reading: a record is the bytes up to and including the next LF; its data ends at the
// first CR or LF, and at most 255 bytes of it reach the line. A run of Ctrl-Z and NUL
// bytes at the very end of the file is not data. Writing: the text, then CR LF; no byte
// is translated either way.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "line.h"

namespace kalvo {

// 0 for success, -1 when a read finds no data left, positive (an errno value) for a failure.
using IoStatus = int32_t;

inline constexpr size_t kRecordBlockSize = 64 * 1024;

struct RecordFile {
  int fd = -1;
  // Opened by open_or_create on a file that existed: emptied by the first write_record.
  bool cut_before_first_write = false;
  // Reading: buffer[pos, end) is what the last block read left. Writing: buffer[0, end)
  // is held back for the next block write.
  size_t pos = 0;
  size_t end = 0;
  bool at_eof = false;
  // Set by the first write_record: the buffer then holds records to write out.
  bool writing = false;
  // The name as opened, NUL-terminated, for the system calls and for reports.
  std::array<char, 520> name{};
  // The most one read asks for; tests and fuzzing make it small to move block boundaries.
  size_t read_size = kRecordBlockSize;
  // Opened by open_memory: the blocks come from memory[0, memory_left) instead of fd.
  bool in_memory = false;
  const char* memory = nullptr;
  size_t memory_left = 0;
  std::array<char, kRecordBlockSize> buffer;
};

// Opens an existing file to be read: for reading only, else reading and writing, else
// writing only.
IoStatus open_existing(RecordFile& file, std::string_view name);

// Opens the file when it exists, leaving its content until the first record is written;
// else creates it empty.
IoStatus open_or_create(RecordFile& file, std::string_view name);

// Opens `bytes` to be read as the content of a file called `name` (for reports); they must
// stay in place until the file is closed. For text that is in no file, such as an editor's
// unsaved text.
IoStatus open_memory(RecordFile& file, std::string_view bytes, std::string_view name);

// Reads the next record into `line`, blanks behind its data. -1 at the end of the data.
IoStatus read_record(RecordFile& file, Line& line);

// The same, and `columns` receives how many columns the record's data filled: behind them
// the line holds only blanks.
IoStatus read_record(RecordFile& file, Line& line, int32_t& columns);

// The same for a line that holds only blanks behind column `filled` (0 to 255): only the
// columns up to it that the record's data does not fill are blanked.
IoStatus read_record(RecordFile& file, Line& line, int32_t& columns, int32_t filled);

// What a record held beyond what reaches the line.
struct RecordInfo {
  // The record's data, whole: longer than 255 when the line lost the rest.
  int64_t data_length = 0;
  // The column of the CR that ended the data when bytes other than CR follow it before the
  // LF (they belong to no record); 0 otherwise.
  int64_t cr_column = 0;
};

// The same, and `info` receives the record's whole data length and where a CR cut it.
IoStatus read_record(RecordFile& file, Line& line, int32_t& columns, RecordInfo& info);

// Writes columns 1 to n (0 to 255) of `text` and CR LF as one record.
IoStatus write_record(RecordFile& file, const Line& text, int32_t n);

// Writes out what is held back and closes; closing a closed file does nothing.
IoStatus close_file(RecordFile& file);

// close_file for every file still open. Returns false when writing one out failed.
bool finish_files();

}  // namespace kalvo
