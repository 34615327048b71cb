// The stamp of a file: what the system tells of it without reading it.
#pragma once

#include <cstdint>

// What the system tells of a file without reading it: which file it is
// (the device and the file's number on it), its size and when its
// contents (modified) and its status (changed) last changed, in
// nanoseconds since 1970.  Where the system has no status time (Windows)
// changed is the contents' time.  Two stamps that differ in any field are
// two states of a file; equal stamps say only what the times can say.
struct hostStamp {
  std::uint64_t device_hostStamp;
  std::uint64_t inode_hostStamp;
  std::uint64_t size_hostStamp;
  std::int64_t modified_hostStamp;
  std::int64_t changed_hostStamp;
};

// Whether two stamps are the same in every field.
inline bool hostSameStamp(const hostStamp& a, const hostStamp& b) {
  return a.device_hostStamp == b.device_hostStamp && a.inode_hostStamp == b.inode_hostStamp &&
         a.size_hostStamp == b.size_hostStamp && a.modified_hostStamp == b.modified_hostStamp &&
         a.changed_hostStamp == b.changed_hostStamp;
}
