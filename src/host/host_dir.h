// Directories: the enumeration of the names that match a pattern, and
// making one.
#pragma once

#include <cstdint>

#include "host/host_error.h"
#include "host/host_stamp.h"

// An open enumeration; opaque.
struct hostDir;

// One directory entry as hostDirRead fills it.
struct hostDirEntry {
  hostDir* handle_hostDirEntry;         // the caller's: the enumeration this entry belongs to
  std::uint32_t reserved_hostDirEntry;  // unused
  std::uint32_t size_hostDirEntry;      // size in bytes, 0xFFFFFFFF for 4 GiB and more
  std::uint32_t attrib_hostDirEntry;    // HOST_ATTRIB_DIRECTORY for a directory
  char name_hostDirEntry[260];          // the name, without its directory
};

inline constexpr std::uint32_t HOST_ATTRIB_DIRECTORY = 1;

// Opens an enumeration of the names in a directory that match a pattern.
// pattern is "<directory><separator><component>", or a bare component for
// the current directory; '*' and '?' in the component are wildcards and an
// empty component matches every name.  The names come in ascending byte
// order, "." and ".." included when they match.  Null on failure; a directory
// that an open enumeration already covers fails with HOST_ERROR_LOOP.
hostDir* hostDirOpen(const char* pattern, hostError* err);
// Fills entry with the next name.  0 when it did; 1 at the end; negative on
// failure, with HOST_ERROR_STAT and "stat failed" for a name whose status
// cannot be read, or HOST_ERROR_DANGLING and "stat failed" for a symbolic
// link whose target is missing (the name is there; the enumeration may go
// on past either).  Even then the entry's name is the name's.
int hostDirRead(hostDir* dir, hostError* err, hostDirEntry* entry);
// Ends the enumeration.
void hostDirClose(hostDir* dir, hostError* err);

// What the enumeration read of a name's status to fill its entry, for a
// caller that would otherwise read it again.
struct hostDirStatus {
  bool known_hostDirStatus;     // false: none was read that the caller may use
  bool regular_hostDirStatus;   // a regular file, links followed
  bool readable_hostDirStatus;  // a regular file that this process may open for reading
  hostStamp stamp_hostDirStatus;
};
// The status behind the entry the last hostDirRead of dir filled (0 from
// it), as of that read or a moment before, links followed.  Unknown where
// the platform's listing reads no stamp (Windows), and under a test seam,
// where every status is the one its own call reads.
hostDirStatus hostDirLastStatus(const hostDir* dir);
// Makes the directory path; its parent must exist.  HOST_DIR_MADE, or
// HOST_DIR_EXISTED when a directory is there already, or HOST_DIR_LINKED when
// a symbolic link (or junction) to a directory is there; negative on failure
// and when anything else is there (ENOTDIR, ERROR_DIRECTORY).
int hostDirMake(const char* path, hostError* err);

inline constexpr int HOST_DIR_MADE = 0;
inline constexpr int HOST_DIR_EXISTED = 1;
inline constexpr int HOST_DIR_LINKED = 2;
