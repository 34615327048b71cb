// Only Win32 calls here.  File times as FILETIME, 100-nanosecond steps
// since 1601, turned into the host's seconds and nanoseconds since 1970.
#include "host/host_file_sys.h"
#include "host/host_time_sys.h"
#include "host/win32/host_win32.h"

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t epochSteps = 116444736000000000LL;

// The two halves are joined as unsigned before the epoch is taken off, so only the signed result
// can be negative, for a time before 1970.
hostFileTime timeOf(const FILETIME& filetime) {
  const std::int64_t steps =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(filetime.dwHighDateTime) << 32) |
                                filetime.dwLowDateTime) -
      epochSteps;
  hostFileTime time;
  std::int64_t seconds = steps / 10000000;
  std::int64_t rest = steps % 10000000;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. Borrowing a
  // second keeps the nanoseconds between 0 and 999999900: one step before 1970 becomes -1 seconds
  // and 999999900 nanoseconds, not 0 and -100.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  time.seconds_hostFileTime = seconds;
  time.nanoseconds_hostFileTime = static_cast<std::int32_t>(rest * 100);
  return time;
}

FILETIME filetimeOf(const hostFileTime& time) {
  // Nanoseconds below a whole step are dropped: 1 second and 250 nanoseconds give 10000002 steps
  // past the epoch.
  std::int64_t steps =
      time.seconds_hostFileTime * 10000000 + time.nanoseconds_hostFileTime / 100 + epochSteps;
  // A time before 1601 becomes the first step of 1601, since a negative count would turn into a
  // huge unsigned one in the casts below.
  if (steps < 0) {
    steps = 0;
  }
  FILETIME filetime;
  filetime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(steps) & 0xffffffffu);
  filetime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(steps) >> 32);
  return filetime;
}

}  // namespace

int hostSysFileGetTime(hostFile* file, hostFileTime* time, hostError* err) {
  FILETIME written;
  if (!GetFileTime(file->handle_hostFile, nullptr, nullptr, &written)) {
    hostFailWin32(err, "stat failed", "GetFileTime", file->info_hostFile);
    return -1;
  }
  *time = timeOf(written);
  return 0;
}

int hostSysFileSetTime(hostFile* file, const hostFileTime* time, hostError* err) {
  FILETIME when;
  // A null time stands for the present, taken from the system clock with no conversion.
  if (time == nullptr) {
    GetSystemTimeAsFileTime(&when);
  } else {
    when = filetimeOf(*time);
  }
  // The null leaves the creation time as it was; last access and last write get the same value.
  if (!SetFileTime(file->handle_hostFile, nullptr, &when, &when)) {
    hostFailWin32(err, "cannot set the file's time", "SetFileTime", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysPathSetTime(const char* path, const hostFileTime& time, hostError* err) {
  // OPEN_EXISTING makes a missing file an error instead of creating it, and sharing everything
  // lets the open succeed beside handles that others hold for reading, writing or deleting.
  HANDLE handle = CreateFileA(path, FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "cannot set the file's time", "CreateFileA", path);
    return -1;
  }
  const FILETIME when = filetimeOf(time);
  const bool set = SetFileTime(handle, nullptr, &when, &when) != 0;
  if (!set) {
    // The failure is recorded before CloseHandle, which could change the GetLastError value that
    // hostFailWin32 reads.
    hostFailWin32(err, "cannot set the file's time", "SetFileTime", path);
  }
  CloseHandle(handle);
  return set ? 0 : -1;
}

int hostSysPathSetTimeNow(const char* path, hostError* err) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The trip through hostFileTime loses nothing, as timeOf keeps whole steps.
  return hostPathSetTime(path, timeOf(now), err);
}

int hostSysPathTime(const char* path, hostFileTime* time, hostError* err) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    hostFailWin32(err, "stat failed", "GetFileAttributesEx", path);
    return -1;
  }
  *time = timeOf(data.ftLastWriteTime);
  return 0;
}
