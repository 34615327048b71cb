// Only POSIX calls here.  File times through fstat, stat and futimens, with
// the nanoseconds that Make and Ninja compare.
#include <fcntl.h>
#include <sys/stat.h>

#include "host/host_file_sys.h"
#include "host/host_time_sys.h"
#include "host/posix/host_posix.h"

namespace {

// Takes the modification time, not the status change time. The nanoseconds count forward from the
// second, so half a second before the epoch is -1 and 500000000. They stay below 1000000000, which
// fits 32 bits.
hostFileTime timeOf(const struct stat& status) {
  hostFileTime time;
  time.seconds_hostFileTime = status.st_mtim.tv_sec;
  time.nanoseconds_hostFileTime = static_cast<std::int32_t>(status.st_mtim.tv_nsec);
  return time;
}

}  // namespace

// Asks the open descriptor, so a rename of the file meanwhile does not matter. On failure *time
// keeps its old value.
int hostSysFileGetTime(hostFile* file, hostFileTime* time, hostError* err) {
  struct stat status;
  if (fstat(file->handle_hostFile, &status) != 0) {
    hostFailSystem(err, "stat failed", "fstat", file->info_hostFile);
    return -1;
  }
  *time = timeOf(status);
  return 0;
}

int hostSysFileSetTime(hostFile* file, const hostFileTime* time, hostError* err) {
  struct timespec times[2];
  if (time == nullptr) {
    times[0].tv_sec = 0;
    // With UTIME_NOW the system takes its own clock and ignores tv_sec.
    times[0].tv_nsec = UTIME_NOW;
  } else {
    times[0].tv_sec = static_cast<time_t>(time->seconds_hostFileTime);
    times[0].tv_nsec = time->nanoseconds_hostFileTime;
  }
  // Entry 0 is the access time and entry 1 the modification time; both get the same value.
  times[1] = times[0];
  if (futimens(file->handle_hostFile, times) != 0) {
    hostFailSystem(err, "cannot set the file's time", "futimens", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysPathSetTime(const char* path, const hostFileTime& time, hostError* err) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(time.seconds_hostFileTime);
  times[0].tv_nsec = time.nanoseconds_hostFileTime;
  times[1] = times[0];
  // Flags of 0 follow a symbolic link, so its target gets the time.
  if (utimensat(AT_FDCWD, path, times, 0) != 0) {
    hostFailSystem(err, "cannot set the file's time", "utimensat", path);
    return -1;
  }
  return 0;
}

int hostSysPathSetTimeNow(const char* path, hostError* err) {
  // Null times set both to the current time, for which write access is enough; explicit times need
  // the file's owner or privilege.
  if (utimensat(AT_FDCWD, path, nullptr, 0) != 0) {
    hostFailSystem(err, "cannot set the file's time", "utimensat", path);
    return -1;
  }
  return 0;
}

// Follows links like the setters by path, so a time set through a link is read back from the same
// file.
int hostSysPathTime(const char* path, hostFileTime* time, hostError* err) {
  struct stat status;
  if (stat(path, &status) != 0) {
    hostFailSystem(err, "stat failed", "stat", path);
    return -1;
  }
  *time = timeOf(status);
  return 0;
}
