// Helpers shared by the POSIX host files: the system's spelling of a path
// and the record of a failed system call.  Only generic POSIX code.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "host/host_record.h"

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
