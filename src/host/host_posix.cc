// The host primitives on a POSIX system.  This file holds only generic POSIX
// code: nothing belongs to one system but the read of /proc/self/exe for the
// program's directory, which fails cleanly where it does not exist.  The
// system description has its own file, host_sysinfo_posix.cc.
//
// Paths arrive with '\' (or '/') as separator and are handed to the system
// with '/'.  Error records carry the path in the caller's own spelling.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_sys.h"

// An open file: its descriptor and its path as the error records show it,
// so that read, write, seek and close failures can name the file.
struct hostFile {
  int fd_hostFile;
  char info_hostFile[sizeof(hostError{}.info_hostError)];
};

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

// The longest path the host hands to the system, without its terminator.
constexpr std::size_t HOST_SYS_PATH_MAX = 8192;
using hostSysPath = std::array<char, HOST_SYS_PATH_MAX + 1>;

constexpr std::string_view HOST_INFO_CUT = "...";

// Copies text into a field of size bytes, cut to fit and terminated.
void copyField(std::span<char> field, std::string_view text) {
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::copy_n(text.begin(), n, field.begin());
  field[n] = '\0';
}

// Copies a path into the information field; a path too long for it keeps its
// last characters behind "...", since the end of a path tells the most.
void copyInfo(std::span<char> field, std::string_view path) {
  const std::size_t room = field.size() - 1;
  if (path.size() <= room) {
    copyField(field, path);
    return;
  }
  const auto end = std::copy(HOST_INFO_CUT.begin(), HOST_INFO_CUT.end(), field.begin());
  std::copy(path.end() - static_cast<std::ptrdiff_t>(room - HOST_INFO_CUT.size()), path.end(), end);
  field[room] = '\0';
}

// Fills the caller's record (when there is one) for a failure.
void fail(hostError* err, std::int32_t code, std::string_view message, std::string_view detail,
          std::string_view info, int oserr) {
  if (err == nullptr) {
    return;
  }
  err->code_hostError = code;
  copyField(err->message_hostError, message);
  copyField(err->detail_hostError, detail);
  copyInfo(err->info_hostError, info);
  err->oserr_hostError = static_cast<std::uint32_t>(oserr);
}

// A failed system call: errno tells why.
void failSystem(hostError* err, std::string_view message, std::string_view detail,
                std::string_view info) {
  fail(err, HOST_ERROR_SYSTEM, message, detail, info, errno);
}

std::string_view textOf(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// The path in the system's spelling, terminated, into out.  False when it
// does not fit (errno ENAMETOOLONG).
bool toSystemPath(std::string_view path, hostSysPath& out) {
  if (path.size() > HOST_SYS_PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::replace_copy(path.begin(), path.end(), out.begin(), '\\', '/');
  out[path.size()] = '\0';
  return true;
}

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
    fail(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", pattern, ENOMEM);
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
      fail(err, HOST_ERROR_SYSTEM, "readdir failed", "readdir", pattern, error);
      delete dir;
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    fail(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", pattern, ENOMEM);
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

// --- Files -----------------------------------------------------------------

hostFile* hostSysFileOpen(const char* path, int mode, hostError* err) {
  if (path == nullptr || (mode != HOST_FILE_READ && mode != HOST_FILE_UPDATE)) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "open", textOf(path), EINVAL);
    return nullptr;
  }
  hostSysPath sysPath;
  if (!toSystemPath(path, sysPath)) {
    failSystem(err, "open failed", "open", path);
    return nullptr;
  }
  // No O_CREAT and no O_TRUNC: an update rewrites bytes of an existing file.
  const int flags = (mode == HOST_FILE_READ ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd;
  do {
    fd = open(sysPath.data(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failSystem(err, "open failed", "open", path);
    return nullptr;
  }
  hostFile* file = new (std::nothrow) hostFile{};
  if (file == nullptr) {
    close(fd);
    fail(err, HOST_ERROR_SYSTEM, "open failed", "open", path, ENOMEM);
    return nullptr;
  }
  file->fd_hostFile = fd;
  copyInfo(file->info_hostFile, path);
  return file;
}

int hostSysFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  if (file == nullptr || (buffer == nullptr && count > 0) || count > INT_MAX) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "read",
         file != nullptr ? file->info_hostFile : "", EINVAL);
    return -1;
  }
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(file->fd_hostFile, bytes + done, count - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      failSystem(err, "read failed", "read", file->info_hostFile);
      return -1;
    }
    if (got == 0) {
      break;  // the end of the file
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int>(done);
}

int hostSysFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err) {
  if (file == nullptr || (bytes == nullptr && count > 0) || count > INT_MAX) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "write",
         file != nullptr ? file->info_hostFile : "", EINVAL);
    return -1;
  }
  const auto* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = write(file->fd_hostFile, data + done, count - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      // A write that makes no progress would loop for ever; call it a failure.
      if (put == 0) {
        errno = EIO;
      }
      failSystem(err, "write failed", "write", file->info_hostFile);
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<int>(done);
}

int hostSysFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err) {
  if (file == nullptr || (origin != HOST_SEEK_SET && origin != HOST_SEEK_END)) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "lseek",
         file != nullptr ? file->info_hostFile : "", EINVAL);
    return -1;
  }
  if (!std::in_range<off_t>(offset)) {
    errno = EOVERFLOW;
    failSystem(err, "seek failed", "lseek", file->info_hostFile);
    return -1;
  }
  // lseek itself refuses a negative resulting position (EINVAL).
  if (lseek(file->fd_hostFile, static_cast<off_t>(offset),
            origin == HOST_SEEK_SET ? SEEK_SET : SEEK_END) < 0) {
    failSystem(err, "seek failed", "lseek", file->info_hostFile);
    return -1;
  }
  return 0;
}

std::int32_t hostSysFileTell(hostFile* file, hostError* err) {
  if (file == nullptr) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "lseek", "", EINVAL);
    return -1;
  }
  const off_t position = lseek(file->fd_hostFile, 0, SEEK_CUR);
  if (position < 0) {
    failSystem(err, "tell failed", "lseek", file->info_hostFile);
    return -1;
  }
  // A position the 32-bit result cannot carry is refused rather than wrapped.
  if (position > INT32_MAX) {
    fail(err, HOST_ERROR_SYSTEM, "tell failed", "lseek", file->info_hostFile, EOVERFLOW);
    return -1;
  }
  return static_cast<std::int32_t>(position);
}

int hostSysFileClose(hostFile* file, hostError* err) {
  if (file == nullptr) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "close", "", EINVAL);
    return -1;
  }
  // No retry on EINTR: the descriptor is released whatever close() says.
  const int result = close(file->fd_hostFile);
  if (result < 0) {
    failSystem(err, "close failed", "close", file->info_hostFile);
  }
  delete file;
  return result < 0 ? -1 : 0;
}

int hostSysFileAccess(const char* path, int mode, hostError* err) {
  if (path == nullptr || mode != HOST_ACCESS_READ) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "access", textOf(path), EINVAL);
    return -1;
  }
  hostSysPath sysPath;
  if (!toSystemPath(path, sysPath) || access(sysPath.data(), R_OK) != 0) {
    failSystem(err, "access failed", "access", path);
    return -1;
  }
  return 0;
}

int hostSysFileStatus(const char* path, std::uint64_t* size, bool* regular) {
  hostSysPath sysPath;
  struct stat status;
  if (path == nullptr || !toSystemPath(path, sysPath) || stat(sysPath.data(), &status) != 0) {
    return -1;
  }
  *size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  *regular = S_ISREG(status.st_mode);
  return 0;
}

// --- Directories -------------------------------------------------------------

hostDir* hostSysDirOpen(const char* pattern, hostError* err) {
  if (pattern == nullptr) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "opendir", "", EINVAL);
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
  if (!toSystemPath(directory, sysDir)) {
    failSystem(err, "opendir failed", "opendir", text);
    return nullptr;
  }
  DIR* stream = opendir(sysDir.data());
  if (stream == nullptr) {
    failSystem(err, "opendir failed", "opendir", text);
    return nullptr;
  }
  struct stat status;
  if (fstat(dirfd(stream), &status) != 0) {
    failSystem(err, "opendir failed", "fstat", text);
    closedir(stream);
    return nullptr;
  }
  // A walk keeps its ancestors' enumerations open while it descends, so
  // meeting one of them again means a link leads back up the tree.
  if (isLive(status.st_dev, status.st_ino)) {
    closedir(stream);
    fail(err, HOST_ERROR_LOOP, "directory loop", "opendir", text, ELOOP);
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
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "readdir", "", EINVAL);
    return -1;
  }
  if (dir->next_hostDir >= dir->names_hostDir.size()) {
    return 1;
  }
  const std::string& name = dir->names_hostDir[dir->next_hostDir++];
  // Following links: a link to a directory is a directory to the walk.
  hostSysPath sysPath;
  struct stat status;
  const std::string_view prefix = dir->sysPrefix_hostDir;
  const bool fits = prefix.size() + name.size() <= HOST_SYS_PATH_MAX;
  if (fits) {
    std::memcpy(sysPath.data(), prefix.data(), prefix.size());
    std::memcpy(sysPath.data() + prefix.size(), name.c_str(), name.size() + 1);
  }
  if (!fits || stat(sysPath.data(), &status) != 0) {
    const int error = fits ? errno : ENAMETOOLONG;
    // The path in the caller's spelling: its directory part and the name.
    std::array<char, HOST_SYS_PATH_MAX + 1 + sizeof entry->name_hostDirEntry> full;
    const auto end =
        std::copy(dir->prefix_hostDir.begin(), dir->prefix_hostDir.end(), full.begin());
    const auto last = std::copy(name.begin(), name.end(), end);
    fail(err, HOST_ERROR_STAT, "stat failed", "stat",
         std::string_view(full.data(), static_cast<std::size_t>(last - full.begin())), error);
    return -1;
  }
  constexpr std::uint64_t largest = UINT32_MAX;
  const auto size = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
  entry->size_hostDirEntry = static_cast<std::uint32_t>(std::min(size, largest));
  entry->attrib_hostDirEntry = S_ISDIR(status.st_mode) ? HOST_ATTRIB_DIRECTORY : 0;
  copyField(entry->name_hostDirEntry, name);
  return 0;
}

void hostSysDirClose(hostDir* dir, hostError* err) {
  if (dir == nullptr) {
    fail(err, HOST_ERROR_INTERNAL, "invalid argument", "closedir", "", EINVAL);
    return;
  }
  forgetLive(dir);
  delete dir;
}

// --- Environment -------------------------------------------------------------

int hostSysGetEnv(const char* name, std::size_t nameLength, char* buffer, std::size_t size) {
  if (name == nullptr) {
    return 0;
  }
  // The name need not be terminated where its length ends.
  std::array<char, 256> key;
  if (nameLength >= key.size()) {
    return 0;
  }
  std::memcpy(key.data(), name, nameLength);
  key[nameLength] = '\0';
  const char* value = std::getenv(key.data());
  if (value == nullptr || value[0] == '\0') {
    return 0;
  }
  const std::size_t length = std::strlen(value);
  if (buffer == nullptr || length >= size || length > INT_MAX) {
    return -1;
  }
  std::memcpy(buffer, value, length + 1);
  return static_cast<int>(length);
}

int hostSysSetEnv(const char* name, const char* value) {
  if (name == nullptr) {
    return -1;
  }
  const int result = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  return result == 0 ? 0 : -1;
}

// --- Error texts -------------------------------------------------------------

namespace {

struct hostErrnoName {
  int number_hostErrnoName;
  const char* name_hostErrnoName;
};

// The common POSIX errors by their symbolic names.  Where two names share a
// number (EAGAIN and EWOULDBLOCK) the first one listed wins.
constexpr hostErrnoName errnoNames[] = {
    {EPERM, "EPERM"},
    {ENOENT, "ENOENT"},
    {ESRCH, "ESRCH"},
    {EINTR, "EINTR"},
    {EIO, "EIO"},
    {ENXIO, "ENXIO"},
    {E2BIG, "E2BIG"},
    {ENOEXEC, "ENOEXEC"},
    {EBADF, "EBADF"},
    {ECHILD, "ECHILD"},
    {EAGAIN, "EAGAIN"},
    {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},
    {EEXIST, "EEXIST"},
    {EXDEV, "EXDEV"},
    {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"},
    {EINVAL, "EINVAL"},
    {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"},
    {ENOTTY, "ENOTTY"},
    {ETXTBSY, "ETXTBSY"},
    {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"},
    {ESPIPE, "ESPIPE"},
    {EROFS, "EROFS"},
    {EMLINK, "EMLINK"},
    {EPIPE, "EPIPE"},
    {EDOM, "EDOM"},
    {ERANGE, "ERANGE"},
    {EDEADLK, "EDEADLK"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
    {ENOLCK, "ENOLCK"},
    {ENOSYS, "ENOSYS"},
    {ENOTEMPTY, "ENOTEMPTY"},
    {ELOOP, "ELOOP"},
    {EWOULDBLOCK, "EWOULDBLOCK"},
    {EOVERFLOW, "EOVERFLOW"},
    {EILSEQ, "EILSEQ"},
    {ENOTSUP, "ENOTSUP"},
    {EOPNOTSUPP, "EOPNOTSUPP"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {ECANCELED, "ECANCELED"},
    {EDQUOT, "EDQUOT"},
    {ESTALE, "ESTALE"},
    {ENOBUFS, "ENOBUFS"},
    {ENOLINK, "ENOLINK"},
    {EPROTO, "EPROTO"},
    {EBADMSG, "EBADMSG"},
};

}  // namespace

void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) {
    return;
  }
  for (const hostErrnoName& known : errnoNames) {
    if (static_cast<std::uint32_t>(known.number_hostErrnoName) == oserr) {
      copyField({buffer, size}, known.name_hostErrnoName);
      return;
    }
  }
  std::array<char, 16> unknown{'E'};
  const auto end = std::to_chars(unknown.data() + 1, unknown.data() + unknown.size(), oserr).ptr;
  copyField({buffer, size},
            std::string_view(unknown.data(), static_cast<std::size_t>(end - unknown.data())));
}

int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size) {
  if (oserr == 0 || buffer == nullptr || size == 0) {
    return 0;
  }
  copyField({buffer, size}, std::strerror(static_cast<int>(oserr)));
  return 1;
}

// --- The running program -----------------------------------------------------

int hostSysProgramDirectory(char* buffer, std::size_t size) {
  // Where /proc/self/exe does not exist the directory is simply unknown.
  hostSysPath program;
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) {
    return -1;
  }
  const std::string_view path(program.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || buffer == nullptr || slash >= size) {
    return -1;
  }
  // The root directory gives the empty text: nothing in front of its separator.
  std::memcpy(buffer, path.data(), slash);
  buffer[slash] = '\0';
  return static_cast<int>(slash);
}
