// Directory enumeration on a POSIX system, with the wildcards and the fixed
// name order that every platform's host gives.  Only generic POSIX code.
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
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_posix.h"
#include "host/host_sys.h"

// An enumeration: every matching name of the directory, read and sorted at
// open, so that no directory descriptor stays open while the caller descends.
struct hostDir {
  dev_t device_hostDir;  // the directory's identity, for loop detection
  ino_t inode_hostDir;
  std::string prefix_hostDir;     // the caller's text up to its separator, for records
  std::string sysPrefix_hostDir;  // the same for the system: "" or ending with '/'
  std::vector<std::string> names_hostDir;
  std::size_t next_hostDir;
  hostDir* older_hostDir;  // the next older live enumeration
};

namespace {

// The newest live enumeration; every live one is on this list.
hostDir* liveDirs = nullptr;

constexpr bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// '*' matches any run of bytes (also none), '?' exactly one; everything else
// matches itself, byte for byte.  Backtracks only to the latest '*', so the
// cost stays proportional to the lengths' product at worst.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

bool isLive(dev_t device, ino_t inode) {
  for (const hostDir* dir = liveDirs; dir != nullptr; dir = dir->older_hostDir) {
    if (dir->device_hostDir == device && dir->inode_hostDir == inode) {
      return true;
    }
  }
  return false;
}

void forgetLive(hostDir* gone) {
  for (hostDir** link = &liveDirs; *link != nullptr; link = &(*link)->older_hostDir) {
    if (*link == gone) {
      *link = gone->older_hostDir;
      return;
    }
  }
}

// The matching names of an open directory stream into names.  0, or the
// errno of a failed readdir.
int collectNames(DIR* stream, std::string_view component, std::vector<std::string>& names) {
  for (;;) {
    errno = 0;
    const dirent* item = readdir(stream);
    if (item == nullptr) {
      return errno;
    }
    const std::string_view name(item->d_name);
    // A name the entry record cannot hold cannot be handed out; none such
    // exists where names are limited to 255 bytes.
    if (name.size() < sizeof(hostDirEntry{}.name_hostDirEntry) &&
        (component.empty() || wildcardMatch(component, name))) {
      names.emplace_back(name);
    }
  }
}

// Reads the open stream of directory sysDirectory into a new enumeration of
// the names that match the component after the pattern's first prefixLength
// characters (0: no separator, the current directory).  Null with the record
// filled on failure.
hostDir* readDirectory(DIR* stream, const struct stat& status, std::string_view pattern,
                       std::size_t prefixLength, std::string_view sysDirectory, hostError* err) {
  hostDir* dir = new (std::nothrow) hostDir{};
  if (dir == nullptr) {
    hostFail(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", pattern, ENOMEM);
    return nullptr;
  }
  // A huge directory may exhaust memory here: that is a failed open too.
  try {
    dir->prefix_hostDir.assign(pattern.substr(0, prefixLength));
    if (prefixLength > 0) {
      dir->sysPrefix_hostDir.assign(sysDirectory);
      if (dir->sysPrefix_hostDir.back() != '/') {
        dir->sysPrefix_hostDir += '/';
      }
    }
    const int error = collectNames(stream, pattern.substr(prefixLength), dir->names_hostDir);
    if (error != 0) {
      hostFail(err, HOST_ERROR_SYSTEM, "readdir failed", "readdir", pattern, error);
      delete dir;
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    hostFail(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", pattern, ENOMEM);
    delete dir;
    return nullptr;
  }
  // Byte order, so that every run on every machine sees the same sequence.
  std::sort(dir->names_hostDir.begin(), dir->names_hostDir.end());
  dir->device_hostDir = status.st_dev;
  dir->inode_hostDir = status.st_ino;
  return dir;
}

}  // namespace

hostDir* hostSysDirOpen(const char* pattern, hostError* err) {
  if (pattern == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "opendir", "", EINVAL);
    return nullptr;
  }
  const std::string_view text(pattern);
  const auto sep = std::find_if(text.rbegin(), text.rend(), isSeparator);
  // No separator: the current directory.  An empty directory part in front
  // of the separator: the root.
  const std::size_t prefixLength = static_cast<std::size_t>(text.rend() - sep);
  const std::string_view directory = prefixLength == 0   ? "."
                                     : prefixLength == 1 ? "/"
                                                         : text.substr(0, prefixLength - 1);
  hostSysPath sysDir;
  hostSysAt at;
  if (!hostSysReach(directory, sysDir, at)) {
    hostFailSystem(err, "opendir failed", "opendir", text);
    return nullptr;
  }
  int fd;
  do {
    fd = openat(at.dir_hostSysAt, at.path_hostSysAt, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  DIR* stream = fd >= 0 ? fdopendir(fd) : nullptr;
  if (stream == nullptr) {
    hostFailSystem(err, "opendir failed", "opendir", text);
    if (fd >= 0) {
      close(fd);
    }
    return nullptr;
  }
  struct stat status;
  if (fstat(dirfd(stream), &status) != 0) {
    hostFailSystem(err, "opendir failed", "fstat", text);
    closedir(stream);
    return nullptr;
  }
  // A walk keeps its ancestors' enumerations open while it descends, so
  // meeting one of them again means a link leads back up the tree.
  if (isLive(status.st_dev, status.st_ino)) {
    closedir(stream);
    hostFail(err, HOST_ERROR_LOOP, "directory loop", "opendir", text, ELOOP);
    return nullptr;
  }
  hostDir* dir = readDirectory(stream, status, text, prefixLength, sysDir.data(), err);
  closedir(stream);
  if (dir != nullptr) {
    dir->older_hostDir = liveDirs;
    liveDirs = dir;
  }
  return dir;
}

int hostSysDirRead(hostDir* dir, hostError* err, hostDirEntry* entry) {
  if (dir == nullptr || entry == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "readdir", "", EINVAL);
    return -1;
  }
  if (dir->next_hostDir >= dir->names_hostDir.size()) {
    return 1;
  }
  const std::string& name = dir->names_hostDir[dir->next_hostDir++];
  // Named even when its status fails, so that the caller can tell a name it
  // passes over anyway.
  hostCopyField(entry->name_hostDirEntry, name);
  // Following links: a link to a directory is a directory to the walk.
  hostSysPath sysPath;
  hostSysAt at;
  struct stat status;
  hostSysPath joined;
  const std::string_view prefix = dir->sysPrefix_hostDir;
  const bool fits = prefix.size() + name.size() <= HOST_SYS_PATH_MAX;
  if (fits) {
    std::memcpy(joined.data(), prefix.data(), prefix.size());
    std::memcpy(joined.data() + prefix.size(), name.data(), name.size());
  }
  const std::string_view path(joined.data(), fits ? prefix.size() + name.size() : 0);
  if (!fits || !hostSysReach(path, sysPath, at) ||
      fstatat(at.dir_hostSysAt, at.path_hostSysAt, &status, 0) != 0) {
    const int error = fits ? errno : ENAMETOOLONG;
    // The path in the caller's spelling: its directory part and the name.
    std::array<char, HOST_SYS_PATH_MAX + 1 + sizeof entry->name_hostDirEntry> full;
    const auto end =
        std::copy(dir->prefix_hostDir.begin(), dir->prefix_hostDir.end(), full.begin());
    const auto last = std::copy(name.begin(), name.end(), end);
    // A path past the host's own limit is no status failure: no call can
    // reach it, and the caller must not take it for a vanished name.
    if (error == ENAMETOOLONG) {
      hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "stat",
               std::string_view(full.data(), static_cast<std::size_t>(last - full.begin())), error);
      return -1;
    }
    // A link whose target is missing is still there: not a vanished name.
    struct stat own;
    const bool dangling = error == ENOENT && fstatat(at.dir_hostSysAt, at.path_hostSysAt, &own,
                                                     AT_SYMLINK_NOFOLLOW) == 0;
    hostFail(err, dangling ? HOST_ERROR_DANGLING : HOST_ERROR_STAT, "stat failed", "stat",
             std::string_view(full.data(), static_cast<std::size_t>(last - full.begin())), error);
    return -1;
  }
  constexpr std::uint64_t largest = UINT32_MAX;
  const auto size = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
  entry->size_hostDirEntry = static_cast<std::uint32_t>(std::min(size, largest));
  entry->attrib_hostDirEntry = S_ISDIR(status.st_mode) ? HOST_ATTRIB_DIRECTORY : 0;
  hostCopyField(entry->name_hostDirEntry, name);
  return 0;
}

void hostSysDirClose(hostDir* dir, hostError* err) {
  if (dir == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "closedir", "", EINVAL);
    return;
  }
  forgetLive(dir);
  delete dir;
}

int hostSysDirMake(const char* path, hostError* err) {
  if (path == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "mkdir", "", EINVAL);
    return -1;
  }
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
