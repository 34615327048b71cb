// Only POSIX calls here; the checks are in host_services.cc.
//
// The identity of a file on a POSIX system: its device and inode number.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

void fill(const struct stat& status, hostFileId* id) {
  id->volume_hostFileId = static_cast<std::uint64_t>(status.st_dev);
  id->file_hostFileId = static_cast<std::uint64_t>(status.st_ino);
}

}  // namespace

int hostSysFileIdentity(hostFile* file, hostFileId* id, hostError* err) {
  struct stat status;
  if (fstat(file->handle_hostFile, &status) != 0) {
    hostFailSystem(err, "identity failed", "fstat", file->info_hostFile);
    return -1;
  }
  fill(status, id);
  return 0;
}

int hostSysPathIdentity(const char* path, hostFileId* id, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  struct stat status;
  if (!hostSysReach(path, sysPath, at) ||
      fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    // A dangling link is a name with nothing behind it, and a file on the
    // way has nothing below it: absent as well.
    if (errno == ENOENT || errno == ENOTDIR) {
      return HOST_PATH_ABSENT;
    }
    hostFailSystem(err, "identity failed", "stat", path);
    return -1;
  }
  fill(status, id);
  return 0;
}

int hostSysStdoutIdentity(hostFileId* id, hostError* err) {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) {
    // A closed standard output writes into no file.
    if (errno == EBADF) {
      return HOST_PATH_ABSENT;
    }
    hostFailSystem(err, "identity failed", "fstat", "standard output");
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    return HOST_PATH_ABSENT;
  }
  fill(status, id);
  return 0;
}
