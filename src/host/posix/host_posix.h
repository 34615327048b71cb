// Only POSIX helpers here; the portable ones are in host_record.h and host_sys.h.
//
// Helpers shared by the POSIX host files: the system's spelling of a path
// and the record of a failed system call.  Only generic POSIX code.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_record.h"

// The stamp of a file from its status.
inline void hostSysStampOf(const struct stat& status, hostStamp* stamp) {
  const auto nanoseconds = [](const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  stamp->device_hostStamp = static_cast<std::uint64_t>(status.st_dev);
  stamp->inode_hostStamp = static_cast<std::uint64_t>(status.st_ino);
  stamp->size_hostStamp = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  stamp->modified_hostStamp = nanoseconds(status.st_mtim);
  stamp->changed_hostStamp = nanoseconds(status.st_ctim);
}

// The longest path the host hands to the system, without its terminator.
inline constexpr std::size_t HOST_SYS_PATH_MAX = 8192;
using hostSysPath = std::array<char, HOST_SYS_PATH_MAX + 1>;

// A failed system call: errno tells why.
inline void hostFailSystem(hostError* err, std::string_view message, std::string_view detail,
                           std::string_view info) {
  hostFail(err, HOST_ERROR_SYSTEM, message, detail, info, errno);
}

// The path in the system's spelling ('/' for every '\'), terminated, into
// out.  False when it does not fit (errno ENAMETOOLONG).
inline bool hostToSystemPath(std::string_view path, hostSysPath& out) {
  if (path.size() > HOST_SYS_PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::replace_copy(path.begin(), path.end(), out.begin(), '\\', '/');
  out[path.size()] = '\0';
  return true;
}

// A path as the system's *at calls take it: a directory and a path relative
// to it that is short enough for one call.  Closes the directory it holds.
struct hostSysAt {
  int dir_hostSysAt;           // AT_FDCWD, or a directory opened on the way
  const char* path_hostSysAt;  // points into the buffer it was made from
  hostSysAt();
  hostSysAt(const hostSysAt&) = delete;
  hostSysAt& operator=(const hostSysAt&) = delete;
  ~hostSysAt();
};

// Makes path (in the caller's spelling) reachable: its system spelling in
// buffer, and at ready for one *at call, however long the path is.  False
// with errno set when the path does not fit the buffer or one of the
// directories on the way cannot be opened.
bool hostSysReach(std::string_view path, hostSysPath& buffer, hostSysAt& at);

// A file of the host for the open descriptor fd, named path in records; the
// descriptor is closed when that fails (null, the record filled).
struct hostFile;
hostFile* hostSysFileAdopt(int fd, const char* path, hostError* err);
