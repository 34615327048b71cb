// Only POSIX calls here, and FICLONE where Linux has it.
//
// A whole file copied into a new one, its extents shared where the file
// system can: what a store that replaces a library by a new file needs.
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdint>

#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

bool rewound(hostFile* file, hostError* err) {
  if (lseek(file->handle_hostFile, 0, SEEK_SET) < 0) {
    hostFailSystem(err, "seek failed", "lseek", file->info_hostFile);
    return false;
  }
  return true;
}

}  // namespace

int hostSysFileClone(hostFile* from, hostFile* to, hostError* err) {
  struct stat status;
  if (fstat(from->handle_hostFile, &status) != 0) {
    hostFailSystem(err, "clone failed", "fstat", from->info_hostFile);
    return -1;
  }
  // The new file is made 0666 less the umask; a library keeps its own bits.
  if (fchmod(to->handle_hostFile, status.st_mode & 07777) != 0) {
    hostFailSystem(err, "clone failed", "fchmod", to->info_hostFile);
    return -1;
  }
#if defined(__linux__)
  if (ioctl(to->handle_hostFile, FICLONE, from->handle_hostFile) == 0) {
    return rewound(from, err) && rewound(to, err) ? HOST_CLONE_SHARED : -1;
  }
  // Refused where extents cannot be shared (ext4, two file systems, an old
  // kernel): the bytes are copied instead.  Anything else is a failure.
  if (errno != EOPNOTSUPP && errno != EXDEV && errno != EINVAL && errno != ENOTTY &&
      errno != ENOSYS && errno != EPERM) {
    hostFailSystem(err, "clone failed", "ioctl FICLONE", to->info_hostFile);
    return -1;
  }
#endif
  if (!rewound(from, err) || !rewound(to, err)) {
    return -1;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const std::int64_t copied = hostSysFileCopy(from, to, size, true, err);
  if (copied < 0) {
    return -1;
  }
  if (static_cast<std::size_t>(copied) != size) {
    hostFail(err, HOST_ERROR_SYSTEM, "clone failed: the file grew shorter", "read",
             from->info_hostFile, EIO);
    return -1;
  }
  return rewound(from, err) && rewound(to, err) ? HOST_CLONE_COPIED : -1;
}
