/*
 * Asks the operating system for the identity behind each descriptor on every call and compares the
 * two, changing neither file.
 */
#include "io/same_file.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kalvo {
namespace {

#ifdef _WIN32
// The C runtime's stat has no inode on Windows; the handle behind the descriptor does.
bool identity(int fd, BY_HANDLE_FILE_INFORMATION& info) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}
#endif

}  // namespace

bool same_file(const RecordFile& a, const RecordFile& b) {
  // A closed file has descriptor -1. On Windows, _get_osfhandle would hand that to the C runtime's
  // invalid parameter handler, which by default ends the process.
  if (a.fd < 0 || b.fd < 0) return false;
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!identity(a.fd, first) || !identity(b.fd, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
#else
  struct stat first;
  struct stat second;
  if (::fstat(a.fd, &first) != 0 || ::fstat(b.fd, &second) != 0) return false;
  // Inode numbers repeat across devices, so both fields must match.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

}  // namespace kalvo
