// Only Win32 calls here; the checks are in host_services.cc, the file record in host_file_sys.h.
//
// Files on Windows: Win32 handles, every read and write carried through to
// the end, every failure in the caller's record.  The standard streams are
// files too: this file puts them into binary mode before main runs.
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

static_assert(std::is_same_v<hostSysHandle, HANDLE>, "a file of the host holds a HANDLE");

namespace {

// "\n" stays "\n" on standard output and standard error: the generated
// source, the listing and every message carry the same bytes as on POSIX.
// Set while the C runtime starts, so that no byte goes out in text mode.
[[maybe_unused]] const bool binaryStreams = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

// Both modes let others read, write, rename and delete the file meanwhile,
// as POSIX does; the store's lock is what keeps two stores apart.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The open handle as a file of the host when it is a disk file, else null
// with the handle closed and the record filled (failed is the message for a
// failure of the host's own).  Devices (NUL, CON, COM1) and pipes open by
// name too: only disk files are served, so that no read can block and no
// write reaches a device.
hostFile* diskFile(HANDLE handle, const char* path, const char* failed, hostError* err) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    hostFailCode(err, "not a regular file", "GetFileType", path, ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  hostFile* file = hostFileAdopt(handle, path);
  if (file == nullptr) {
    CloseHandle(handle);
    hostFailCode(err, failed, "CreateFileA", path, ERROR_NOT_ENOUGH_MEMORY);
  }
  return file;
}

}  // namespace

hostFile* hostSysFileAdopt(HANDLE handle, const char* path, hostError* err) {
  return diskFile(handle, path, "create failed", err);
}

hostFile* hostSysFileOpen(const char* path, int mode, hostError* err) {
  // A directory cannot be opened as a file at all; say so plainly rather
  // than with the system's "access denied".
  const std::wstring system = hostWin32Path(path);
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    hostFailCode(err, "not a regular file", "CreateFileA", path, ERROR_DIRECTORY_NOT_SUPPORTED);
    return nullptr;
  }
  // OPEN_EXISTING: an update rewrites bytes of an existing file, never
  // creates or cuts one.
  const DWORD access = mode != HOST_FILE_UPDATE ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE handle = CreateFileW(system.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "open failed", "CreateFileA", path);
    return nullptr;
  }
  return diskFile(handle, path, "open failed", err);
}

hostFile* hostSysFileCreate(const char* path, hostError* err) {
  // A link, a junction or a directory in the file's place is refused, not
  // followed or written through.
  const std::wstring system = hostWin32Path(path);
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    hostFailCode(err, "not a regular file", "CreateFileA", path,
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_DIRECTORY_NOT_SUPPORTED
                                                              : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HANDLE handle = CreateFileW(system.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "create failed", "CreateFileA", path);
    return nullptr;
  }
  return diskFile(handle, path, "create failed", err);
}

int hostSysFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(file->handle_hostFile, bytes + done, static_cast<DWORD>(count - done), &got,
                  nullptr)) {
      hostFailWin32(err, "read failed", "ReadFile", file->info_hostFile);
      return -1;
    }
    if (got == 0) {
      break;  // the end of the file
    }
    done += got;
  }
  return static_cast<int>(done);
}

int hostSysFileReadOnce(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  DWORD got = 0;
  if (!ReadFile(file->handle_hostFile, buffer, static_cast<DWORD>(count), &got, nullptr)) {
    hostFailWin32(err, "read failed", "ReadFile", file->info_hostFile);
    return -1;
  }
  return static_cast<int>(got);
}

namespace {

// Writes count bytes, at position when it is not null (an OVERLAPPED offset
// on a handle opened for synchronous use: each call waits for its write, at
// the offset given, and moves the handle's position), else at the handle's
// position.
int writeAll(hostFile* file, const void* bytes, std::size_t count, const std::int64_t* position,
             hostError* err) {
  const auto* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED where{};
    if (position != nullptr) {
      const auto at = static_cast<std::uint64_t>(*position) + done;
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
    }
    DWORD put = 0;
    if (!WriteFile(file->handle_hostFile, data + done, static_cast<DWORD>(count - done), &put,
                   position != nullptr ? &where : nullptr)) {
      hostFailWin32(err, "write failed", "WriteFile", file->info_hostFile);
      return -1;
    }
    // A write that makes no progress would loop for ever; call it a failure.
    if (put == 0) {
      hostFailCode(err, "write failed", "WriteFile", file->info_hostFile, ERROR_WRITE_FAULT);
      return -1;
    }
    done += put;
  }
  return static_cast<int>(done);
}

}  // namespace

int hostSysFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err) {
  return writeAll(file, bytes, count, nullptr, err);
}

int hostSysFileWriteAt(hostFile* file, const void* bytes, std::size_t count, std::int64_t position,
                       hostError* err) {
  return writeAll(file, bytes, count, &position, err);
}

// Windows copies through the program: read and write, a buffer at a time.
std::int64_t hostSysFileCopy(hostFile* from, hostFile* to, std::size_t count, bool /*kernel*/,
                             hostError* err) {
  return hostCopyByReading(from, to, count, hostSysFileRead, hostSysFileWrite, err);
}

int hostSysFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err) {
  // The system itself refuses a negative resulting position
  // (ERROR_NEGATIVE_SEEK).
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(file->handle_hostFile, distance, nullptr,
                        origin == HOST_SEEK_SET ? FILE_BEGIN : FILE_END)) {
    hostFailWin32(err, "seek failed", "SetFilePointerEx", file->info_hostFile);
    return -1;
  }
  return 0;
}

std::int32_t hostSysFileTell(hostFile* file, hostError* err) {
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file->handle_hostFile, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    hostFailWin32(err, "tell failed", "SetFilePointerEx", file->info_hostFile);
    return -1;
  }
  // A position the 32-bit result cannot carry is refused rather than wrapped.
  if (position.QuadPart > INT32_MAX) {
    hostFailCode(err, "tell failed", "SetFilePointerEx", file->info_hostFile,
                 ERROR_ARITHMETIC_OVERFLOW);
    return -1;
  }
  return static_cast<std::int32_t>(position.QuadPart);
}

std::int64_t hostSysFileSize(hostFile* file, hostError* err) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file->handle_hostFile, &size)) {
    hostFailWin32(err, "stat failed", "GetFileSizeEx", file->info_hostFile);
    return -1;
  }
  return size.QuadPart;
}

int hostSysFileLock(hostFile* file, hostError* err) {
  // The whole file, however long it grows: every offset up to 2^64 - 1.
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for a lock another
  // handle holds; the lock goes with this handle's close.
  OVERLAPPED from{};
  if (!LockFileEx(file->handle_hostFile, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from)) {
    hostFailWin32(err, "lock failed", "LockFileEx", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysFileClose(hostFile* file, hostError* err) {
  const bool closed = CloseHandle(file->handle_hostFile) != 0;
  if (!closed) {
    hostFailWin32(err, "close failed", "CloseHandle", file->info_hostFile);
  }
  delete file;
  return closed ? 0 : -1;
}

int hostSysFileAccess(const char* path, int /*mode*/, hostError* err) {
  // Windows has no access(): readable is what opens for reading.  Backup
  // semantics let a directory open too, as access() allows one.
  HANDLE handle = CreateFileW(hostWin32Path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "access failed", "CreateFileA", path);
    return -1;
  }
  CloseHandle(handle);
  return 0;
}

int hostSysFileRename(const char* from, const char* to, hostError* err) {
  if (!MoveFileExW(hostWin32Path(from).c_str(), hostWin32Path(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    hostFailWin32(err, "rename failed", "MoveFileExA", to);
    return -1;
  }
  return 0;
}

int hostSysFileRemove(const char* path, hostError* err) {
  if (!DeleteFileW(hostWin32Path(path).c_str())) {
    hostFailWin32(err, "remove failed", "DeleteFileA", path);
    return -1;
  }
  return 0;
}

int hostSysFileStatus(const char* path, std::uint64_t* size, bool* regular) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path == nullptr ||
      !GetFileAttributesExW(hostWin32Path(path).c_str(), GetFileExInfoStandard, &data)) {
    return -1;
  }
  *size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  *regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  return 0;
}

namespace {

// A FILETIME (100 ns since 1601) as nanoseconds since 1970.
std::int64_t nanoseconds(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
  return (ticks - 116444736000000000LL) * 100;
}

bool stampOf(HANDLE handle, hostStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  stamp->device_hostStamp = info.dwVolumeSerialNumber;
  stamp->inode_hostStamp = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  stamp->size_hostStamp = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  stamp->modified_hostStamp = nanoseconds(info.ftLastWriteTime);
  stamp->changed_hostStamp = stamp->modified_hostStamp;
  return true;
}

}  // namespace

int hostSysFileStamp(hostFile* file, hostStamp* stamp, hostError* err) {
  if (!stampOf(file->handle_hostFile, stamp)) {
    hostFailWin32(err, "stat failed", "GetFileInformationByHandle", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysPathStamp(const char* path, hostStamp* stamp, hostError* err) {
  // Opened for its attributes only: no access to the contents is asked for.
  HANDLE handle =
      CreateFileA(path, FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "stat failed", "CreateFileA", path);
    return -1;
  }
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  const bool stamped = disk && stampOf(handle, stamp);
  if (!stamped) {
    if (disk) {
      hostFailWin32(err, "stat failed", "GetFileInformationByHandle", path);
    } else {
      hostFailCode(err, "not a regular file", "GetFileType", path, ERROR_NOT_SUPPORTED);
    }
  }
  CloseHandle(handle);
  return stamped ? 0 : -1;
}
