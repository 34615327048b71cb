// Trees of files written below a directory on a POSIX system: every
// directory held by its descriptor and reached from its parent's with
// openat and mkdirat, O_NOFOLLOW on every component.  Only generic POSIX
// code.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_sys.h"
#include "host/host_tree.h"
#include "host/host_tree_sys.h"
#include "host/posix/host_posix.h"

namespace {

#ifdef NAME_MAX
constexpr std::size_t nameMax = NAME_MAX;
#else
// POSIX lets a system leave NAME_MAX undefined when the limit varies by file system.
constexpr std::size_t nameMax = 255;
#endif

// A signal can interrupt the open, so EINTR tries again; any other failure returns -1 with errno
// intact for the caller's record. O_DIRECTORY makes anything but a directory fail.
int openDirectory(int at, const char* name, int extra) {
  int fd;
  do {
    fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes over fd, closing it when the tree cannot be allocated. The three vectors run in parallel,
// one entry per level. Level 0 gets an empty name because no parent is held in which to look it
// up.
hostTree* newTree(int fd, std::string_view path, hostError* err) {
  hostTree* tree = new (std::nothrow) hostTree{};
  if (tree == nullptr) {
    close(fd);
    hostFail(err, HOST_ERROR_SYSTEM, "open failed", "open", path, ENOMEM);
    return nullptr;
  }
  tree->handles_hostTree.push_back(fd);
  tree->names_hostTree.emplace_back();
  tree->paths_hostTree.emplace_back(path);
  return tree;
}

int innermost(const hostTree* tree) {
  return tree->handles_hostTree.back();
}

// Used for records only; the system calls take the bare name. "out" and "a" give "out/a", "/" and
// "a" give "/a", and an empty path gives just "a".
std::string below(const hostTree* tree, std::string_view name) {
  std::string path = tree->paths_hostTree.back();
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether fd is the file at name in dir.
bool isAt(int dir, const char* name, int fd) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(held, named);
}

// Locks fd for as long as any descriptor of its open file is open (flock):
// a process that dies releases it.  wait false: fails at once when another
// holds it.
bool lockFile(int fd, bool wait) {
  int result;
  do {
    result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

// Lets go of the tree's hold on its temporary file.
void release(hostTree* tree) {
  if (tree->hold_hostTree != HOST_SYS_NO_HANDLE) {
    close(tree->hold_hostTree);
    tree->hold_hostTree = HOST_SYS_NO_HANDLE;
  }
}

// Whether name is one that hostSysTreeCreate makes: ".rescat-<digits>-<digits>.tmp".
bool isTemporaryName(std::string_view name) {
  constexpr std::string_view head = ".rescat-";
  constexpr std::string_view tail = ".tmp";
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
      !name.ends_with(tail)) {
    return false;
  }
  const std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) {
    return false;
  }
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) {
      return false;
    }
  }
  return true;
}

// Every directory entered still the one at its name in its parent.  False
// with the record filled for the first that is not.
bool treeIntact(const hostTree* tree, hostError* err) {
  const std::vector<std::string>& paths = tree->paths_hostTree;
  for (std::size_t level = 1; level < tree->handles_hostTree.size(); ++level) {
    struct stat held;
    struct stat named;
    if (fstat(tree->handles_hostTree[level], &held) != 0) {
      hostFailSystem(err, "stat failed", "fstat", paths[level]);
      return false;
    }
    // Without following links, a link put in the directory's place counts as a mismatch even when
    // it leads to the held directory.
    const int found = fstatat(tree->handles_hostTree[level - 1],
                              tree->names_hostTree[level].c_str(), &named, AT_SYMLINK_NOFOLLOW);
    if (found != 0 || !sameFile(held, named)) {
      // errno means something only when fstatat failed. Otherwise a link gives ELOOP, and anything
      // else, another directory included, ENOTDIR.
      const int why = found != 0 ? errno : S_ISLNK(named.st_mode) ? ELOOP : ENOTDIR;
      hostFail(err, HOST_ERROR_SYSTEM, "directory replaced", "fstatat", paths[level], why);
      return false;
    }
  }
  return true;
}

}  // namespace

hostTree* hostSysTreeOpen(const char* path, bool make, hostError* err) {
  hostSysPath sysPath;
  hostSysAt at;
  if (!hostSysReach(path, sysPath, at)) {
    hostFailSystem(err, "open failed", "open", path);
    return nullptr;
  }
  // EEXIST is let through: the open below decides whether what is there is a directory.
  if (make && mkdirat(at.dir_hostSysAt, at.path_hostSysAt, 0777) != 0 && errno != EEXIST) {
    hostFailSystem(err, "mkdir failed", "mkdir", path);
    return nullptr;
  }
  // No O_NOFOLLOW here, so the top directory itself may be a link; directories entered later may
  // not.
  const int fd = openDirectory(at.dir_hostSysAt, at.path_hostSysAt, 0);
  if (fd < 0) {
    hostFailSystem(err, "open failed", "open", path);
    return nullptr;
  }
  return newTree(fd, path, err);
}

// Opens the directory part of path and points *name at the rest, inside the caller's string, which
// must outlive it. "a/b.txt" opens "a", records "a/" and gives "b.txt"; a bare "x" opens "." but
// records an empty path, so messages say "x".
hostTree* hostSysTreeOpenFor(const char* path, const char** name, hostError* err) {
  const std::string_view text(path);
  const std::size_t last = text.find_last_of("\\/");
  const std::size_t start = last == std::string_view::npos ? 0 : last + 1;
  // True for an empty path as well as for one that ends in a separator.
  if (start == text.size()) {
    hostFail(err, HOST_ERROR_SYSTEM, "not a file name", "open", path, EISDIR);
    return nullptr;
  }
  // A separator at position 0 needs its own case, since the text in front of it is empty.
  const std::string directory = last == std::string_view::npos ? std::string(".")
                                : last == 0                    ? std::string("/")
                                                               : std::string(text.substr(0, last));
  hostTree* tree = hostSysTreeOpen(directory.c_str(), false, err);
  if (tree != nullptr) {
    // Records name the file as the caller did.
    tree->paths_hostTree.back().assign(text.substr(0, start));
    *name = path + start;
  }
  return tree;
}

// On HOST_DIR_MADE or HOST_DIR_EXISTED the directory becomes the innermost one, to be undone by
// hostSysTreeLeave. On HOST_DIR_LINKED or -1 no level is entered.
int hostSysTreeEnter(hostTree* tree, const char* name, hostError* err) {
  const std::string path = below(tree, name);
  int result = HOST_DIR_MADE;
  if (mkdirat(innermost(tree), name, 0777) != 0) {
    if (errno != EEXIST) {
      hostFailSystem(err, "mkdir failed", "mkdir", path);
      return -1;
    }
    result = HOST_DIR_EXISTED;
  }
  const int fd = openDirectory(innermost(tree), name, O_NOFOLLOW);
  if (fd < 0) {
    // Saved because the fstatat below may overwrite errno.
    const int why = errno;
    struct stat status;
    if (fstatat(innermost(tree), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
      return HOST_DIR_LINKED;
    }
    hostFail(err, HOST_ERROR_SYSTEM, why == ENOTDIR ? "not a directory" : "open failed", "open",
             path, why);
    return -1;
  }
  try {
    tree->handles_hostTree.push_back(fd);
    tree->names_hostTree.emplace_back(name);
    tree->paths_hostTree.push_back(path);
  } catch (const std::bad_alloc&) {
    close(fd);
    hostFail(err, HOST_ERROR_SYSTEM, "open failed", "open", path, ENOMEM);
    return -1;
  }
  return result;
}

void hostSysTreeLeave(hostTree* tree) {
  // The top level is never left; only hostSysTreeClose closes it.
  if (tree == nullptr || tree->handles_hostTree.size() < 2) {
    return;
  }
  close(tree->handles_hostTree.back());
  tree->handles_hostTree.pop_back();
  tree->names_hostTree.pop_back();
  tree->paths_hostTree.pop_back();
}

hostFile* hostSysTreeCreate(hostTree* tree, const char* name, hostError* err) {
  const std::string path = below(tree, name);
  struct stat status;
  if (fstatat(innermost(tree), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(status.st_mode)) {
    const int why = S_ISLNK(status.st_mode) ? ELOOP : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    hostFail(err, HOST_ERROR_SYSTEM, "not a regular file", "open", path, why);
    return nullptr;
  }
  // A name of its own, never one that is there: O_EXCL.
  for (;;) {
    char temp[64];
    std::snprintf(temp, sizeof temp, ".rescat-%ld-%u.tmp", static_cast<long>(getpid()),
                  tree->serial_hostTree++);
    int fd;
    do {
      fd = openat(innermost(tree), temp,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) {
      continue;
    }
    if (fd < 0) {
      hostFailSystem(err, "create failed", "open", below(tree, temp));
      return nullptr;
    }
    // Locked before a byte is written, and held by a descriptor of the
    // tree's own until the file is named or removed (the file's own is
    // closed first, to report a lost write).  A sweep that took the name
    // away before the lock leaves another name at it, or none: then the
    // next name.
    const int hold = dup(fd);
    if (hold < 0) {
      hostFailSystem(err, "create failed", "dup", below(tree, temp));
      close(fd);
      unlinkat(innermost(tree), temp, 0);
      return nullptr;
    }
    // A file system without flock leaves the file unlocked: a sweep there
    // cannot take a lock either, and keeps it.
    lockFile(hold, true);
    if (!isAt(innermost(tree), temp, fd)) {
      close(hold);
      close(fd);
      continue;
    }
    hostFile* file = hostSysFileAdopt(fd, path.c_str(), err);
    if (file == nullptr) {
      unlinkat(innermost(tree), temp, 0);
      close(hold);
      return nullptr;
    }
    release(tree);
    tree->hold_hostTree = hold;
    tree->temp_hostTree = temp;
    tree->name_hostTree = name;
    return file;
  }
}

int hostSysTreeCommit(hostTree* tree, hostError* err) {
  const int dir = innermost(tree);
  const char* temp = tree->temp_hostTree.c_str();
  if (!treeIntact(tree, err)) {
    unlinkat(dir, temp, 0);
    release(tree);
    return HOST_TREE_REPLACED;
  }
  if (renameat(dir, temp, dir, tree->name_hostTree.c_str()) != 0) {
    hostFailSystem(err, "rename failed", "rename", below(tree, tree->name_hostTree));
    unlinkat(dir, temp, 0);
    release(tree);
    return -1;
  }
  tree->temp_hostTree.clear();
  release(tree);
  return 0;
}

void hostSysTreeDiscard(hostTree* tree) {
  if (tree != nullptr && !tree->temp_hostTree.empty()) {
    unlinkat(innermost(tree), tree->temp_hostTree.c_str(), 0);
    tree->temp_hostTree.clear();
  }
  if (tree != nullptr) {
    release(tree);
  }
}

void hostSysTreeClose(hostTree* tree) {
  release(tree);
  for (int fd : tree->handles_hostTree) {
    close(fd);
  }
  delete tree;
}

int hostSysTreeSweep(hostTree* tree, hostError* err) {
  const int dir = innermost(tree);
  const int listed = dup(dir);
  DIR* stream = listed >= 0 ? fdopendir(listed) : nullptr;
  if (stream == nullptr) {
    hostFailSystem(err, "sweep failed", "opendir", tree->paths_hostTree.back());
    if (listed >= 0) {
      close(listed);
    }
    return -1;
  }
  rewinddir(stream);
  std::vector<std::string> candidates;
  for (errno = 0; const dirent* item = readdir(stream); errno = 0) {
    if (isTemporaryName(item->d_name)) {
      candidates.emplace_back(item->d_name);
    }
  }
  closedir(stream);
  int removed = 0;
  for (const std::string& name : candidates) {
    int fd;
    do {
      fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      continue;
    }
    // Its writer holds the lock while it lives, and the system lets go of
    // it when the writer dies, however it dies.  Taken here, the writer is
    // gone; the name must still be this file, not one a new run made since.
    // A lock that cannot be had for any reason keeps the file.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && lockFile(fd, false) &&
        isAt(dir, name.c_str(), fd) && unlinkat(dir, name.c_str(), 0) == 0) {
      ++removed;
    }
    close(fd);
  }
  return removed;
}

const char* hostSysTreeRefusal(std::size_t /*topLength*/, const char* name) {
  // Each directory is reached from its parent's descriptor, so only a single
  // name is limited, not the path.
  std::size_t run = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    // Either separator starts a new count: "ab/cde" counts to 2, then to 3.
    run = *c == '\\' || *c == '/' ? 0 : run + 1;
    if (run > nameMax) {
      return "has a component longer than the system's names can be";
    }
  }
  return nullptr;
}
