// Only POSIX calls here, and FICLONE where Linux has it.
//
// A whole file copied into a new one, its extents shared where the file
// system can, and whether an open file is still the one at its name: what a
// store that replaces a library by a new file needs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

hostFile* hostSysFileCreateBeside(const char* path, char* temp, std::size_t size, hostError* err) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  const char* cut = slash > backslash ? slash : backslash;
  const std::string directory(path, cut == nullptr ? 0 : static_cast<std::size_t>(cut - path + 1));
  // A name of its own, never one that is there: O_EXCL.
  for (unsigned serial = 0;; ++serial) {
    char name[64];
    std::snprintf(name, sizeof name, ".rescat-%ld-%u.tmp", static_cast<long>(getpid()), serial);
    const std::string beside = directory + name;
    if (beside.size() >= size) {
      errno = ENAMETOOLONG;
      hostFailSystem(err, "create failed", "open", beside);
      return nullptr;
    }
    hostSysPath buffer;
    hostSysAt at;
    int fd = -1;
    if (hostSysReach(beside, buffer, at)) {
      do {
        fd = openat(at.dir_hostSysAt, at.path_hostSysAt,
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0 && errno == EEXIST) {
      continue;
    }
    if (fd < 0) {
      hostFailSystem(err, "create failed", "open", beside);
      return nullptr;
    }
    hostFile* file = hostSysFileAdopt(fd, beside.c_str(), err);
    if (file == nullptr) {
      unlinkat(at.dir_hostSysAt, at.path_hostSysAt, 0);
      return nullptr;
    }
    std::memcpy(temp, beside.c_str(), beside.size() + 1);
    return file;
  }
}

int hostSysFileReplace(const char* from, const char* to, hostError* err) {
  return hostSysFileRename(from, to, err);
}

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

int hostSysFileIsAt(hostFile* file, const char* path, hostError* err) {
  struct stat opened;
  if (fstat(file->handle_hostFile, &opened) != 0) {
    hostFailSystem(err, "stat failed", "fstat", file->info_hostFile);
    return -1;
  }
  hostSysPath buffer;
  hostSysAt at;
  struct stat named;
  if (!hostSysReach(path, buffer, at) ||
      fstatat(at.dir_hostSysAt, at.path_hostSysAt, &named, 0) != 0) {
    if (errno == ENOENT) {
      return 0;
    }
    hostFailSystem(err, "stat failed", "stat", path);
    return -1;
  }
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino ? 1 : 0;
}
