// Only POSIX calls here: reaching a long path step by step has no portable part.
//
// Reaching a path that is longer than the system takes in one call.  Only
// generic POSIX code.
//
// The walk builds paths of up to 8191 bytes; the system refuses a path of
// PATH_MAX bytes or more in any single call.  A longer path is reached in
// steps: its leading directories are opened a stretch at a time, each
// relative to the one before, and the call is made on what is left,
// relative to the last of them.  Each step resolves its stretch exactly as
// one call on the whole path would (links followed, ".." taken as it comes).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/posix/host_posix.h"

namespace {

// The longest path handed to the system in one call.
#ifdef PATH_MAX
constexpr std::size_t callMax = PATH_MAX - 1;
#else
constexpr std::size_t callMax = 1023;
#endif

}  // namespace

hostSysAt::hostSysAt() : dir_hostSysAt(AT_FDCWD), path_hostSysAt(nullptr) {}

hostSysAt::~hostSysAt() {
  if (dir_hostSysAt != AT_FDCWD) {
    close(dir_hostSysAt);
  }
}

bool hostSysReach(std::string_view path, hostSysPath& buffer, hostSysAt& at) {
  if (!hostToSystemPath(path, buffer)) {
    return false;
  }
  char* text = buffer.data();
  std::size_t start = 0;
  const std::size_t length = path.size();
  while (length - start > callMax) {
    // The longest stretch that ends at a separator and that one call takes.
    std::size_t cut = start + callMax;
    while (cut > start && text[cut] != '/') {
      --cut;
    }
    if (cut == start) {
      errno = ENAMETOOLONG;  // one name longer than the system's limit
      return false;
    }
    text[cut] = '\0';
    int next;
    do {
      next = openat(at.dir_hostSysAt, text + start, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (next < 0 && errno == EINTR);
    text[cut] = '/';
    if (next < 0) {
      return false;
    }
    if (at.dir_hostSysAt != AT_FDCWD) {
      close(at.dir_hostSysAt);
    }
    at.dir_hostSysAt = next;
    // The rest is relative to the directory just opened, however many
    // separators follow.
    start = cut + 1;
    while (text[start] == '/') {
      ++start;
    }
  }
  at.path_hostSysAt = text[start] != '\0' ? text + start : ".";
  return true;
}
