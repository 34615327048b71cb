// The directory enumeration's platform part.
//
// host_dir.cc holds what is the same on every platform: the pattern's split
// at its last separator, the names' byte order, the list of live
// enumerations and its loop check, the entries handed out.  The platform's
// file (posix/host_dir_posix.cc, win32/host_dir_win32.cc) lists a directory
// and reads a name's status with the system's calls, and makes directories
// (hostSysDirMake, host_sys.h).  Nothing outside src/host includes this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_dir.h"
#include "host/host_error.h"

// A directory's identity, for the loop check: the device (or volume) and the
// file's number on it.
struct hostDirIdentity {
  std::uint64_t device_hostDirIdentity;
  std::uint64_t file_hostDirIdentity;
};

// One listed name, with what the listing told of it.
struct hostDirName {
  std::uint32_t at_hostDirName;      // where its text starts in the listing's
  std::uint32_t length_hostDirName;  // without the '\0' that ends it there
  std::uint64_t size_hostDirName;
  bool directory_hostDirName;
  bool follow_hostDirName;           // the status is hostSysDirFollow's to read
  hostDirStatus status_hostDirName;  // what the follow read, where it gives a stamp
};

// A directory as the platform lists it.  host_dir.cc fills the prefix, the
// platform the rest.
struct hostDirListing {
  std::string prefix_hostDirListing;  // the caller's text up to its last separator, for records
  std::string
      sysPrefix_hostDirListing;  // the same as the platform's follow takes it, if it differs
  hostDirIdentity identity_hostDirListing;
  std::vector<char> text_hostDirListing;          // every name, each ended by '\0'
  std::vector<hostDirName> names_hostDirListing;  // in any order, of any length
  // The directory as the platform holds it open after its listing, for the
  // statuses read ahead by name within it, or -1; hostSysDirRelease lets
  // it go before the enumeration is handed out.
  int handle_hostDirListing = -1;
};

// The name's text, which a '\0' follows in memory.
inline std::string_view hostDirNameText(const hostDirListing& listing, const hostDirName& name) {
  return {listing.text_hostDirListing.data() + name.at_hostDirName, name.length_hostDirName};
}

// Adds name's text to the listing's; where it starts there.  May throw
// std::bad_alloc.
inline std::uint32_t hostDirAddText(hostDirListing& listing, std::string_view name) {
  std::vector<char>& text = listing.text_hostDirListing;
  const auto at = static_cast<std::uint32_t>(text.size());
  text.insert(text.end(), name.begin(), name.end());
  text.push_back('\0');
  return at;
}

// --- The platform's part ---------------------------------------------------

// Lists the directory that listing's prefix names (the empty prefix: the
// current directory): its identity, then every name that matches the
// component after the prefix in pattern (the empty component: every name).
// Refuses the directory through hostDirLoops as soon as it knows the
// identity.  The platform may keep the directory open in the listing's
// handle.  False with the record filled on failure.  May throw
// std::bad_alloc, with nothing of the system's left open.
bool hostSysDirList(std::string_view pattern, hostDirListing& listing, hostError* err);

// Reads the status of a name that the listing left to follow, following
// links: a link to a directory is a directory to the walk.  The platform
// that reads a stamp there fills the name's status too.  False with the
// record filled (HOST_ERROR_STAT, or HOST_ERROR_TOO_LONG for a path past
// what the system can reach) when it cannot be read.
bool hostSysDirFollow(const hostDirListing& listing, hostDirName& name, hostError* err);
// The same within handle, one from hostSysDirHold, instead of the
// listing's own.
bool hostSysDirFollowIn(const hostDirListing& listing, int handle, hostDirName& name,
                        hostError* err);

// Lets go of what the listing holds open of its directory.
void hostSysDirRelease(hostDirListing& listing);

// A handle of one thread's own on the directory the listing holds, or -1:
// threads that read statuses within one shared handle wait on each other
// for it.  hostSysDirLetGo ends it.
int hostSysDirHold(const hostDirListing& listing);
void hostSysDirLetGo(int handle);

// --- Portable, for the platform's part (host_dir.cc) -----------------------

// True, with the record filled, when identity is that of a directory whose
// enumeration is open: a walk keeps its ancestors' enumerations open while
// it descends, so meeting one again means a link leads back up the tree.
bool hostDirLoops(const hostDirIdentity& identity, std::string_view pattern, hostError* err);

// Whether name matches the component: '*' matches any run of bytes (also
// none), '?' exactly one; everything else matches itself, byte for byte.
// For a system whose listing does not match by itself.
bool hostDirMatch(std::string_view component, std::string_view name);
