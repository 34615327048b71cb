// The open file of the host, the same on every platform: the system's
// handle and the path as the error records show it, so that read, write,
// seek and close failures can name the file.  host_services.cc reads the
// path; the platform's file (posix/host_file_posix.cc,
// win32/host_file_win32.cc) owns the handle.  Nothing outside src/host
// includes this header.
#pragma once

#include <cstdint>

#include <new>
#include <string_view>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_record.h"

#if defined(_WIN32)
using hostSysHandle = void*;  // a Win32 HANDLE
inline const hostSysHandle HOST_SYS_NO_HANDLE = nullptr;
#else
using hostSysHandle = int;  // a file descriptor
inline constexpr hostSysHandle HOST_SYS_NO_HANDLE = -1;
#endif

struct hostFile {
  hostSysHandle handle_hostFile;
  char info_hostFile[sizeof(hostError{}.info_hostError)];
  // Where the last seek left the handle, for the tell that follows; -1 once
  // a read, a write or a copy may have moved it, and where the platform
  // asks the system each time.  The services that move it clear it.
  std::int64_t position_hostFile = -1;
};

// A file of the host for the open handle, or null when there is no memory
// for one (the handle is then still open).
inline hostFile* hostFileAdopt(hostSysHandle handle, std::string_view path) {
  hostFile* file = new (std::nothrow) hostFile{};
  if (file != nullptr) {
    file->handle_hostFile = handle;
    hostCopyInfo(file->info_hostFile, path);
  }
  return file;
}
