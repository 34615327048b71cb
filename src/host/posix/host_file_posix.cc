// Only POSIX calls here; the checks are in host_services.cc, the file record in host_file_sys.h.
//
// Files on a POSIX system: plain descriptors, every read and write carried
// through to the end, every failure in the caller's record.  Generic POSIX
// code, and the system's own copy between files where it has one (Linux).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

// The descriptor fd, just opened for path, as a file of the host when it is
// a regular file, else null with fd closed and the record filled (failed is
// the message for a failure of the host's own).  The open asked for
// O_NONBLOCK, so that a FIFO cannot hang it; blocking takes the flag off
// again, so that writes block as usual.
hostFile* adoptRegular(int fd, const char* path, const char* failed, bool blocking,
                       hostError* err) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    hostFailSystem(err, failed, "fstat", path);
    close(fd);
    return nullptr;
  }
  // (A create never meets a directory here: open itself refuses to write one.)
  if (!S_ISREG(status.st_mode)) {
    hostFail(err, HOST_ERROR_SYSTEM, "not a regular file", "open", path,
             S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    close(fd);
    return nullptr;
  }
  if (blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      hostFailSystem(err, failed, "fcntl", path);
      close(fd);
      return nullptr;
    }
  }
  hostFile* file = hostFileAdopt(fd, path);
  if (file == nullptr) {
    close(fd);
    hostFail(err, HOST_ERROR_SYSTEM, failed, "open", path, ENOMEM);
  }
  return file;
}

}  // namespace

hostFile* hostSysFileOpen(const char* path, int mode, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  if (!hostSysReach(path, sysPath, at)) {
    hostFailSystem(err, "open failed", "open", path);
    return nullptr;
  }
  // No O_CREAT and no O_TRUNC: an update rewrites bytes of an existing file.
  // O_NONBLOCK keeps a FIFO or a device from hanging the open; only regular
  // files are served, and for them the flag changes nothing.
  const int flags =
      (mode != HOST_FILE_UPDATE ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = openat(at.dir_hostSysAt, at.path_hostSysAt, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    hostFailSystem(err, "open failed", "open", path);
    return nullptr;
  }
  if (mode == HOST_FILE_READ_KNOWN) {
    return hostSysFileAdopt(fd, path, err);
  }
  return adoptRegular(fd, path, "open failed", false, err);
}

hostFile* hostSysFileCreate(const char* path, hostError* err) {
  hostSysPath sysPath;
  if (!hostToSystemPath(path, sysPath)) {
    hostFailSystem(err, "create failed", "open", path);
    return nullptr;
  }
  // O_NOFOLLOW: a symbolic link in the file's place is refused (ELOOP), not
  // followed to wherever it points.  O_NONBLOCK keeps a FIFO there from
  // hanging the open; what is not a regular file is refused on adoption,
  // before a byte is written.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = open(sysPath.data(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    hostFailSystem(err, "create failed", "open", path);
    return nullptr;
  }
  return adoptRegular(fd, path, "create failed", true, err);
}

hostFile* hostSysFileAdopt(int fd, const char* path, hostError* err) {
  hostFile* file = hostFileAdopt(fd, path);
  if (file == nullptr) {
    close(fd);
    hostFail(err, HOST_ERROR_SYSTEM, "create failed", "open", path, ENOMEM);
  }
  return file;
}

int hostSysFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(file->handle_hostFile, bytes + done, count - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      hostFailSystem(err, "read failed", "read", file->info_hostFile);
      return -1;
    }
    if (got == 0) {
      break;  // the end of the file
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int>(done);
}

int hostSysFileReadOnce(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  for (;;) {
    const ssize_t got = read(file->handle_hostFile, buffer, count);
    if (got >= 0) {
      return static_cast<int>(got);
    }
    if (errno != EINTR) {
      hostFailSystem(err, "read failed", "read", file->info_hostFile);
      return -1;
    }
  }
}

int hostSysFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err) {
  const auto* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = write(file->handle_hostFile, data + done, count - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      // A write that makes no progress would loop for ever; call it a failure.
      if (put == 0) {
        errno = EIO;
      }
      hostFailSystem(err, "write failed", "write", file->info_hostFile);
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<int>(done);
}

int hostSysFileWriteAt(hostFile* file, const void* bytes, std::size_t count, std::int64_t position,
                       hostError* err) {
  const auto* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    if (!std::in_range<off_t>(at)) {
      errno = EOVERFLOW;
      hostFailSystem(err, "write failed", "pwrite", file->info_hostFile);
      return -1;
    }
    const ssize_t put =
        pwrite(file->handle_hostFile, data + done, count - done, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      if (put == 0) {
        errno = EIO;
      }
      hostFailSystem(err, "write failed", "pwrite", file->info_hostFile);
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<int>(done);
}

std::int64_t hostSysFileCopy(hostFile* from, hostFile* to, std::size_t count, bool kernel,
                             hostError* err) {
  std::size_t done = 0;
#if defined(__linux__)
  // copy_file_range moves both positions on, as read and write would.
  while (kernel && done < count) {
    // The system moves at most about 2 GiB a call in any case.
    constexpr std::size_t MOST = std::size_t{1} << 30;
    const ssize_t put = copy_file_range(from->handle_hostFile, nullptr, to->handle_hostFile,
                                        nullptr, count - done < MOST ? count - done : MOST, 0);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0 && done > 0) {
      return static_cast<std::int64_t>(done);  // the end of from
    }
    // Refused (two file systems, a file system or a kernel without the
    // copy: EXDEV, EINVAL, EOPNOTSUPP, ENOSYS, EBADF), stopped by a failure,
    // or nothing at the start, as from a file that a pseudo file system
    // gives with size 0: the rest goes by read and write, which meet a
    // failure again and name the file it lies in, and tell a real end.
    break;
  }
#else
  (void)kernel;
#endif
  const std::int64_t rest =
      hostCopyByReading(from, to, count - done, hostSysFileRead, hostSysFileWrite, err);
  return rest < 0 ? rest : static_cast<std::int64_t>(done) + rest;
}

int hostSysFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err) {
  if (!std::in_range<off_t>(offset)) {
    errno = EOVERFLOW;
    hostFailSystem(err, "seek failed", "lseek", file->info_hostFile);
    return -1;
  }
  // lseek itself refuses a negative resulting position (EINVAL).
  file->position_hostFile = -1;
  const off_t position = lseek(file->handle_hostFile, static_cast<off_t>(offset),
                               origin == HOST_SEEK_SET ? SEEK_SET : SEEK_END);
  if (position < 0) {
    hostFailSystem(err, "seek failed", "lseek", file->info_hostFile);
    return -1;
  }
  file->position_hostFile = position;
  return 0;
}

std::int32_t hostSysFileTell(hostFile* file, hostError* err) {
  // Right after a seek, the position it gave.
  const off_t position = file->position_hostFile >= 0 ? static_cast<off_t>(file->position_hostFile)
                                                      : lseek(file->handle_hostFile, 0, SEEK_CUR);
  if (position < 0) {
    hostFailSystem(err, "tell failed", "lseek", file->info_hostFile);
    return -1;
  }
  // A position the 32-bit result cannot carry is refused rather than wrapped.
  if (position > INT32_MAX) {
    hostFail(err, HOST_ERROR_SYSTEM, "tell failed", "lseek", file->info_hostFile, EOVERFLOW);
    return -1;
  }
  return static_cast<std::int32_t>(position);
}

std::int64_t hostSysFileSize(hostFile* file, hostError* err) {
  struct stat status;
  if (fstat(file->handle_hostFile, &status) != 0) {
    hostFailSystem(err, "stat failed", "fstat", file->info_hostFile);
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

int hostSysFileLock(hostFile* file, hostError* err) {
  // A record lock on the whole file, however long it grows.  Where the
  // system has them, the lock belongs to this open file, so that no other
  // descriptor of the same file that the process opens and closes (a data
  // file that is the library itself, say) can release it; a classic record
  // lock belongs to the process and goes with any such close.
#ifdef F_OFD_SETLKW
  constexpr int waitForLock = F_OFD_SETLKW;
#else
  constexpr int waitForLock = F_SETLKW;
#endif
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  int result;
  do {
    result = fcntl(file->handle_hostFile, waitForLock, &whole);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    hostFailSystem(err, "lock failed", "fcntl", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysFileClose(hostFile* file, hostError* err) {
  // No retry on EINTR: the descriptor is released whatever close() says.
  const int result = close(file->handle_hostFile);
  if (result < 0) {
    hostFailSystem(err, "close failed", "close", file->info_hostFile);
  }
  delete file;
  return result < 0 ? -1 : 0;
}

int hostSysFileAccess(const char* path, int /*mode*/, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  if (!hostSysReach(path, sysPath, at) ||
      faccessat(at.dir_hostSysAt, at.path_hostSysAt, R_OK, 0) != 0) {
    hostFailSystem(err, "access failed", "access", path);
    return -1;
  }
  // Only a regular file can be opened (hostSysFileOpen), and whoever asks
  // means to open it: a FIFO, a device, a socket or a directory fails here,
  // before anything has been written.
  struct stat status;
  if (fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    hostFailSystem(err, "access failed", "stat", path);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    hostFail(err, HOST_ERROR_SYSTEM, "not a regular file", "access", path,
             S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    return -1;
  }
  return 0;
}

int hostSysFileRename(const char* from, const char* to, hostError* err) {
  hostSysPath fromPath;
  hostSysPath toPath;
  if (!hostToSystemPath(from, fromPath) || !hostToSystemPath(to, toPath) ||
      rename(fromPath.data(), toPath.data()) != 0) {
    hostFailSystem(err, "rename failed", "rename", to);
    return -1;
  }
  return 0;
}

int hostSysFileRemove(const char* path, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  if (!hostSysReach(path, sysPath, at) || unlinkat(at.dir_hostSysAt, at.path_hostSysAt, 0) != 0) {
    hostFailSystem(err, "remove failed", "unlink", path);
    return -1;
  }
  return 0;
}

int hostSysFileStatus(const char* path, std::uint64_t* size, bool* regular) {
  hostSysPath sysPath;
  hostSysAt at;
  struct stat status;
  if (path == nullptr || !hostSysReach(path, sysPath, at) ||
      fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    return -1;
  }
  *size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  *regular = S_ISREG(status.st_mode);
  return 0;
}

int hostSysFileStamp(hostFile* file, hostStamp* stamp, hostError* err) {
  struct stat status;
  if (fstat(file->handle_hostFile, &status) != 0) {
    hostFailSystem(err, "stat failed", "fstat", file->info_hostFile);
    return -1;
  }
  hostSysStampOf(status, stamp);
  return 0;
}

int hostSysPathStamp(const char* path, hostStamp* stamp, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  struct stat status;
  if (!hostSysReach(path, sysPath, at) ||
      fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    hostFailSystem(err, "stat failed", "stat", path);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    hostFail(err, HOST_ERROR_SYSTEM, "not a regular file", "stat", path,
             S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    return -1;
  }
  hostSysStampOf(status, stamp);
  return 0;
}
