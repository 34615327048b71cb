// Only POSIX calls here; the portable logic is in host_dir.cc.
//
// Directory listing on a POSIX system: the directory's stream read to its
// end, the names matched with the host's own wildcards, each name's status
// read as the caller reaches it.  Only generic POSIX code.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_dir.h"
#include "host/host_dir_sys.h"
#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

// The matching names of an open directory stream into the listing: their
// texts first, then their records all at once.  0, or the errno of a
// failed readdir.
int collectNames(DIR* stream, std::string_view component, hostDirListing& listing) {
  std::vector<std::uint32_t> starts;
  listing.text_hostDirListing.reserve(32 * 1024);
  for (;;) {
    errno = 0;
    const dirent* item = readdir(stream);
    if (item == nullptr) {
      break;
    }
    const std::string_view name(item->d_name);
    if (component.empty() || hostDirMatch(component, name)) {
      starts.push_back(hostDirAddText(listing, name));
    }
  }
  const int error = errno;
  const auto end = static_cast<std::uint32_t>(listing.text_hostDirListing.size());
  std::vector<hostDirName>& names = listing.names_hostDirListing;
  names.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint32_t next = i + 1 < starts.size() ? starts[i + 1] : end;
    names.push_back({starts[i], next - starts[i] - 1, 0, false, true, hostDirStatus{}});
  }
  return error;
}

}  // namespace

bool hostSysDirList(std::string_view pattern, hostDirListing& listing, hostError* err) {
  // An empty directory part in front of the separator: the root.
  const std::size_t prefixLength = listing.prefix_hostDirListing.size();
  const std::string_view directory = prefixLength == 0   ? "."
                                     : prefixLength == 1 ? "/"
                                                         : pattern.substr(0, prefixLength - 1);
  hostSysPath sysDir;
  hostSysAt at;
  if (!hostSysReach(directory, sysDir, at)) {
    hostFailSystem(err, "opendir failed", "opendir", pattern);
    return false;
  }
  int fd;
  do {
    fd = openat(at.dir_hostSysAt, at.path_hostSysAt, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  DIR* stream = fd >= 0 ? fdopendir(fd) : nullptr;
  if (stream == nullptr) {
    hostFailSystem(err, "opendir failed", "opendir", pattern);
    if (fd >= 0) {
      close(fd);
    }
    return false;
  }
  struct stat status;
  if (fstat(dirfd(stream), &status) != 0) {
    hostFailSystem(err, "opendir failed", "fstat", pattern);
    closedir(stream);
    return false;
  }
  listing.identity_hostDirListing = {static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino)};
  if (hostDirLoops(listing.identity_hostDirListing, pattern, err)) {
    closedir(stream);
    return false;
  }
  int error;
  try {
    // The directory part in the system's spelling, ending with '/'.
    if (prefixLength > 0) {
      listing.sysPrefix_hostDirListing.assign(sysDir.data());
      if (listing.sysPrefix_hostDirListing.back() != '/') {
        listing.sysPrefix_hostDirListing += '/';
      }
    }
    error = collectNames(stream, pattern.substr(prefixLength), listing);
  } catch (...) {
    closedir(stream);
    throw;
  }
  // Kept for the statuses read by name within it; none is kept when the
  // system gives no descriptor more, and the statuses are read by path.
  if (error == 0) {
    listing.handle_hostDirListing = fcntl(dirfd(stream), F_DUPFD_CLOEXEC, 0);
  }
  closedir(stream);
  if (error != 0) {
    hostFail(err, HOST_ERROR_SYSTEM, "readdir failed", "readdir", pattern, error);
    return false;
  }
  return true;
}

void hostSysDirRelease(hostDirListing& listing) {
  if (listing.handle_hostDirListing >= 0) {
    close(listing.handle_hostDirListing);
    listing.handle_hostDirListing = -1;
  }
}

namespace {

// The name's status, read from dir and path as the *at calls take them.
void takeStatus(const struct stat& status, int dir, const char* path, hostDirName& found) {
  found.size_hostDirName = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
  found.directory_hostDirName = S_ISDIR(status.st_mode);
  hostDirStatus& told = found.status_hostDirName;
  told.known_hostDirStatus = true;
  told.regular_hostDirStatus = S_ISREG(status.st_mode);
  told.readable_hostDirStatus = told.regular_hostDirStatus && faccessat(dir, path, R_OK, 0) == 0;
  hostSysStampOf(status, &told.stamp_hostDirStatus);
}

}  // namespace

int hostSysDirHold(const hostDirListing& listing) {
  if (listing.handle_hostDirListing < 0) {
    return -1;
  }
  return openat(listing.handle_hostDirListing, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void hostSysDirLetGo(int handle) {
  if (handle >= 0) {
    close(handle);
  }
}

bool hostSysDirFollow(const hostDirListing& listing, hostDirName& found, hostError* err) {
  return hostSysDirFollowIn(listing, listing.handle_hostDirListing, found, err);
}

bool hostSysDirFollowIn(const hostDirListing& listing, int handle, hostDirName& found,
                        hostError* err) {
  const std::string_view name = hostDirNameText(listing, found);
  struct stat status;
  // Within the directory still held: no path to walk again.  A failure is
  // read again by path, for its record.
  if (handle >= 0 && fstatat(handle, name.data(), &status, 0) == 0) {
    takeStatus(status, handle, name.data(), found);
    return true;
  }
  hostSysPath sysPath;
  hostSysAt at;
  hostSysPath joined;
  const std::string_view prefix = listing.sysPrefix_hostDirListing;
  const bool fits = prefix.size() + name.size() <= HOST_SYS_PATH_MAX;
  if (fits) {
    std::memcpy(joined.data(), prefix.data(), prefix.size());
    std::memcpy(joined.data() + prefix.size(), name.data(), name.size());
  }
  const std::string_view path(joined.data(), fits ? prefix.size() + name.size() : 0);
  const bool reached = fits && hostSysReach(path, sysPath, at);
  if (!reached || fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    const int error = fits ? errno : ENAMETOOLONG;
    // A link whose target is missing is still there: not a vanished name.
    struct stat own;
    const bool dangling =
        reached && error == ENOENT &&
        fstatat(at.dir_hostSysAt, at.path_hostSysAt, &own, AT_SYMLINK_NOFOLLOW) == 0;
    // The path in the caller's spelling: its directory part and the name.
    const std::string& callerPrefix = listing.prefix_hostDirListing;
    std::array<char, HOST_SYS_PATH_MAX + 1 + sizeof(hostDirEntry{}.name_hostDirEntry)> full;
    const auto end = std::copy(callerPrefix.begin(), callerPrefix.end(), full.begin());
    const auto last = std::copy(name.begin(), name.end(), end);
    const std::string_view shown(full.data(), static_cast<std::size_t>(last - full.begin()));
    // A path past the host's own limit is no status failure: no call can
    // reach it, and the caller must not take it for a vanished name.
    if (error == ENAMETOOLONG) {
      hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "stat", shown, error);
      return false;
    }
    hostFail(err, dangling ? HOST_ERROR_DANGLING : HOST_ERROR_STAT, "stat failed", "stat", shown,
             error);
    return false;
  }
  takeStatus(status, at.dir_hostSysAt, at.path_hostSysAt, found);
  return true;
}

int hostSysDirMake(const char* path, hostError* err) {
  hostSysPath sysPath;
  if (!hostToSystemPath(path, sysPath)) {
    hostFailSystem(err, "mkdir failed", "mkdir", path);
    return -1;
  }
  if (mkdir(sysPath.data(), 0777) == 0) {
    return HOST_DIR_MADE;
  }
  if (errno != EEXIST) {
    hostFailSystem(err, "mkdir failed", "mkdir", path);
    return -1;
  }
  // Something is there: a directory itself, a link to one, or neither.
  struct stat status;
  if (lstat(sysPath.data(), &status) != 0) {
    hostFailSystem(err, "mkdir failed", "lstat", path);
    return -1;
  }
  if (S_ISDIR(status.st_mode)) {
    return HOST_DIR_EXISTED;
  }
  if (S_ISLNK(status.st_mode) && stat(sysPath.data(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return HOST_DIR_LINKED;
  }
  hostFail(err, HOST_ERROR_SYSTEM, "not a directory", "mkdir", path, ENOTDIR);
  return -1;
}
