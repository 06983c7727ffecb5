#pragma once

#include "io/record_file.h"

namespace kalvo {

// Whether two open files are one file on disk, whatever names they were opened by: a
// symbolic or hard link, a path through "..", another case on Windows. Compared by
// identity (device and inode, or volume serial number and file index), never by name.
// False when either file is not open or its identity cannot be read.
bool same_file(const RecordFile& a, const RecordFile& b);

}  // namespace kalvo
