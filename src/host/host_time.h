// File times, for the build steps: Make and Ninja decide by a file's
// modification time whether what is made from it, or what it is made from,
// must run again.
#pragma once

#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"

// A modification time: seconds and nanoseconds since 1970-01-01 UTC.
struct hostFileTime {
  std::int64_t seconds_hostFileTime = 0;
  std::int32_t nanoseconds_hostFileTime = 0;
};

// The modification time of the open file into *time.  0, or negative with
// err filled.
int hostFileGetTime(hostFile* file, hostFileTime* time, hostError* err);

// Sets the open file's access and modification times to *time, or to the
// system's present time when time is null.  0, or negative with err filled.
int hostFileSetTime(hostFile* file, const hostFileTime* time, hostError* err);

// Sets the access and modification times of the file at path to *time.
// 0, or negative with err filled (a missing file included).
int hostPathSetTime(const char* path, const hostFileTime& time, hostError* err);

// Sets the access and modification times of the file at path to the
// present.  0, or negative with err filled.
int hostPathSetTimeNow(const char* path, hostError* err);

// The modification time of the file at path into *time.  0, or negative
// with err filled (a missing file included).
int hostPathTime(const char* path, hostFileTime* time, hostError* err);

// Whether a is earlier than b.
constexpr bool hostTimeBefore(const hostFileTime& a, const hostFileTime& b) {
  return a.seconds_hostFileTime != b.seconds_hostFileTime
             ? a.seconds_hostFileTime < b.seconds_hostFileTime
             : a.nanoseconds_hostFileTime < b.nanoseconds_hostFileTime;
}
