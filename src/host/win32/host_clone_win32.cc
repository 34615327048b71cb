// Only Win32 calls here.
//
// A whole file copied into a new one, and whether an open file is still the
// one at its name.  Windows shares extents only on ReFS, through a call of
// its own; the bytes are copied.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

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

hostFile* hostSysFileCreateBeside(const char* path, char* temp, std::size_t size, hostError* err) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  const char* cut = slash > backslash ? slash : backslash;
  const std::string directory(path, cut == nullptr ? 0 : static_cast<std::size_t>(cut - path + 1));
  for (unsigned serial = 0;; ++serial) {
    char name[64];
    std::snprintf(name, sizeof name, ".rescat-%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), serial);
    const std::string beside = directory + name;
    if (beside.size() >= size) {
      hostFail(err, HOST_ERROR_SYSTEM, "create failed", "CreateFile", beside,
               static_cast<int>(ERROR_FILENAME_EXCED_RANGE));
      return nullptr;
    }
    HANDLE handle = CreateFileA(beside.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      continue;
    }
    if (handle == INVALID_HANDLE_VALUE) {
      hostFailWin32(err, "create failed", "CreateFile", beside);
      return nullptr;
    }
    hostFile* file = hostFileAdopt(handle, beside);
    if (file == nullptr) {
      CloseHandle(handle);
      DeleteFileA(beside.c_str());
      hostFail(err, HOST_ERROR_SYSTEM, "create failed", "CreateFile", beside,
               static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
      return nullptr;
    }
    std::memcpy(temp, beside.c_str(), beside.size() + 1);
    return file;
  }
}

int hostSysFileReplace(const char* from, const char* to, hostError* err) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  if (GetLastError() != ERROR_ACCESS_DENIED) {
    hostFailWin32(err, "rename failed", "MoveFileExA", to);
    return -1;
  }
  // The file at to is open (with FILE_SHARE_DELETE, as the host opens
  // every file): it can be renamed, not replaced.
  const std::string aside = std::string(from) + ".old";
  if (!MoveFileExA(to, aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    hostFailWin32(err, "rename failed", "MoveFileExA", to);
    return -1;
  }
  if (!MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH)) {
    hostFailWin32(err, "rename failed", "MoveFileExA", to);
    MoveFileExA(aside.c_str(), to, 0);
    return -1;
  }
  // Removed once its last handle closes.
  DeleteFileA(aside.c_str());
  return 0;
}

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
    hostFail(err, HOST_ERROR_SYSTEM, "clone failed: the file grew shorter", "ReadFile",
             from->info_hostFile, static_cast<int>(ERROR_HANDLE_EOF));
    return -1;
  }
  return rewound(from, err) && rewound(to, err) ? HOST_CLONE_COPIED : -1;
}

int hostSysFileIsAt(hostFile* file, const char* path, hostError* err) {
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!GetFileInformationByHandle(file->handle_hostFile, &opened)) {
    hostFailWin32(err, "stat failed", "GetFileInformationByHandle", file->info_hostFile);
    return -1;
  }
  HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) {
      return 0;
    }
    hostFailWin32(err, "stat failed", "CreateFile", path);
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION there{};
  const bool read = GetFileInformationByHandle(named, &there) != 0;
  if (!read) {
    hostFailWin32(err, "stat failed", "GetFileInformationByHandle", path);
  }
  CloseHandle(named);
  if (!read) {
    return -1;
  }
  return opened.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                 opened.nFileIndexHigh == there.nFileIndexHigh &&
                 opened.nFileIndexLow == there.nFileIndexLow
             ? 1
             : 0;
}
