// Only Win32 calls here.
//
// A whole file copied into a new one: what a store that replaces a library
// by a new file needs.  Windows shares extents only on ReFS, through a call
// of its own; the bytes are copied.
#include <cstdint>

#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

namespace {

bool rewound(hostFile* file, hostError* err) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file->handle_hostFile, start, nullptr, FILE_BEGIN)) {
    hostFailWin32(err, "seek failed", "SetFilePointerEx", file->info_hostFile);
    return false;
  }
  return true;
}

}  // namespace

int hostSysFileClone(hostFile* from, hostFile* to, hostError* err) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(from->handle_hostFile, &size)) {
    hostFailWin32(err, "clone failed", "GetFileSizeEx", from->info_hostFile);
    return -1;
  }
  if (!rewound(from, err) || !rewound(to, err)) {
    return -1;
  }
  const auto want = static_cast<std::size_t>(size.QuadPart);
  const std::int64_t copied = hostSysFileCopy(from, to, want, true, err);
  if (copied < 0) {
    return -1;
  }
  if (static_cast<std::size_t>(copied) != want) {
    hostFailCode(err, "clone failed: the file grew shorter", "ReadFile", from->info_hostFile,
                 ERROR_HANDLE_EOF);
    return -1;
  }
  return rewound(from, err) && rewound(to, err) ? HOST_CLONE_COPIED : -1;
}
