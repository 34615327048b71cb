// Directory enumeration, the same on every platform: the names of a
// directory, read and sorted at open, so that nothing of the system's stays
// open while the caller descends; the loop check over the live
// enumerations.  The system's calls are the platform's (host_dir_sys.h).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host_dir.h"
#include "host/host_dir_sys.h"
#include "host/host_error.h"
#include "host/host_record.h"
#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_workers.h"

// An enumeration: the directory's listing, how far it has been read, and its
// place on the list of live ones.
struct hostDir {
  hostDirListing listing_hostDir;
  std::size_t next_hostDir;
  hostDir* older_hostDir;  // the next older live enumeration
  // The statuses read ahead (see readAhead): the records of those that
  // failed, by the name's index, handed out when the caller reaches it.
  std::vector<std::unique_ptr<hostError>> failed_hostDir = {};
};

namespace {

// The newest live enumeration; every live one is on this list.
hostDir* liveDirs = nullptr;

bool sameDirectory(const hostDirIdentity& a, const hostDirIdentity& b) {
  return a.device_hostDirIdentity == b.device_hostDirIdentity &&
         a.file_hostDirIdentity == b.file_hostDirIdentity;
}

void forgetLive(hostDir* gone) {
  for (hostDir** link = &liveDirs; *link != nullptr; link = &(*link)->older_hostDir) {
    if (*link == gone) {
      *link = gone->older_hostDir;
      return;
    }
  }
}

void failMemory(hostError* err, std::string_view pattern) {
  hostFail(err, HOST_ERROR_SYSTEM, "opendir failed", hostSysNames.dirOpen_hostSysNaming, pattern,
           hostSysNames.noMemory_hostSysNaming);
}

// The listing of the pattern's directory, in the order every run on every
// machine sees: only names the entry record can hold, in ascending byte
// order (the system gives its own order, or none).
bool listDirectory(std::string_view pattern, hostDirListing& listing, hostError* err) {
  const auto sep = std::find_if(pattern.rbegin(), pattern.rend(), hostIsSeparator);
  // The prefix keeps its separator, so that "C:\" stays the root of C:
  // rather than C:'s current directory, and "\" names the root.
  listing.prefix_hostDirListing.assign(
      pattern.substr(0, static_cast<std::size_t>(pattern.rend() - sep)));
  if (!hostSysDirList(pattern, listing, err)) {
    return false;
  }
  std::vector<hostDirName>& names = listing.names_hostDirListing;
  std::erase_if(names, [](const hostDirName& found) {
    return found.length_hostDirName >= sizeof(hostDirEntry{}.name_hostDirEntry);
  });
  std::sort(names.begin(), names.end(), [&listing](const hostDirName& a, const hostDirName& b) {
    return hostDirNameText(listing, a) < hostDirNameText(listing, b);
  });
  return true;
}

// A directory's statuses are read as it is opened, by name within the
// directory the listing still holds, and those of many names on a few
// threads at once: each status costs a system call of its own, and the
// calls for different names do not wait for each other.  The statuses are
// those of the moment of the open rather than each of its own read; a
// status that fails is reported when the caller reaches its name, as it
// would be without the read ahead.  Under a test seam every status is read
// as the caller reaches it.
constexpr std::size_t READ_AHEAD_LEAST = 64;  // fewer names: on the calling thread
constexpr unsigned READ_AHEAD_THREADS = 8;

void readAhead(hostDir* dir) {
  std::vector<hostDirName>& names = dir->listing_hostDir.names_hostDirListing;
  const std::size_t from = dir->next_hostDir;
  if (hostSeamInstalled() != nullptr) {
    return;
  }
  const unsigned threads =
      names.size() - from < READ_AHEAD_LEAST
          ? 1
          : std::min<unsigned>(READ_AHEAD_THREADS,
                               static_cast<unsigned>(std::max(1, hostSysProcessorCount())));
  try {
    dir->failed_hostDir.resize(names.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  // Handed out a few names at a time, each thread within a handle of its
  // own on the directory.
  constexpr std::size_t SHARE = 16;
  std::atomic<std::size_t> next{from};
  const auto work = [&](bool own) {
    const int handle = own ? hostSysDirHold(dir->listing_hostDir) : -1;
    for (std::size_t first = next.fetch_add(SHARE); first < names.size();
         first = next.fetch_add(SHARE)) {
      for (std::size_t i = first; i < std::min(names.size(), first + SHARE); ++i) {
        if (!names[i].follow_hostDirName) {
          continue;
        }
        hostError err{};
        if (handle >= 0 ? hostSysDirFollowIn(dir->listing_hostDir, handle, names[i], &err)
                        : hostSysDirFollow(dir->listing_hostDir, names[i], &err)) {
          names[i].follow_hostDirName = false;
        } else {
          dir->failed_hostDir[i].reset(new (std::nothrow) hostError(err));
        }
      }
    }
    hostSysDirLetGo(handle);
  };
  hostRunWorkers(
      threads - 1, [&](unsigned) { work(true); }, [&](unsigned helpers) { work(helpers > 0); });
}

}  // namespace

bool hostDirLoops(const hostDirIdentity& identity, std::string_view pattern, hostError* err) {
  for (const hostDir* dir = liveDirs; dir != nullptr; dir = dir->older_hostDir) {
    if (sameDirectory(dir->listing_hostDir.identity_hostDirListing, identity)) {
      hostFail(err, HOST_ERROR_LOOP, "directory loop", hostSysNames.dirOpen_hostSysNaming, pattern,
               hostSysNames.loop_hostSysNaming);
      return true;
    }
  }
  return false;
}

// Backtracks only to the latest '*', so the cost stays proportional to the
// lengths' product at worst.
bool hostDirMatch(std::string_view component, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < component.size() && (component[p] == '?' || component[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < component.size() && component[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < component.size() && component[p] == '*') {
    ++p;
  }
  return p == component.size();
}

hostDir* hostSysDirOpen(const char* pattern, hostError* err) {
  const std::string_view text(pattern);
  hostDir* dir = nullptr;
  hostDirListing listing;
  // A huge directory may exhaust memory here: that is a failed open too.
  try {
    if (!listDirectory(text, listing, err)) {
      hostSysDirRelease(listing);
      return nullptr;
    }
    dir = new hostDir{std::move(listing), 0, liveDirs};
  } catch (const std::bad_alloc&) {
    hostSysDirRelease(listing);
    failMemory(err, text);
    return nullptr;
  }
  liveDirs = dir;
  // Nothing of the system's stays open once the enumeration is handed out.
  readAhead(dir);
  hostSysDirRelease(dir->listing_hostDir);
  return dir;
}

int hostSysDirRead(hostDir* dir, hostError* err, hostDirEntry* entry) {
  std::vector<hostDirName>& names = dir->listing_hostDir.names_hostDirListing;
  if (dir->next_hostDir >= names.size()) {
    return 1;
  }
  const std::size_t index = dir->next_hostDir++;
  hostDirName& found = names[index];
  // Named even when its status fails, so that the caller can tell a name it
  // passes over anyway.
  hostCopyField(entry->name_hostDirEntry, hostDirNameText(dir->listing_hostDir, found));
  if (index < dir->failed_hostDir.size() && dir->failed_hostDir[index] != nullptr) {
    *err = *dir->failed_hostDir[index];
    return -1;
  }
  if (found.follow_hostDirName && !hostSysDirFollow(dir->listing_hostDir, found, err)) {
    return -1;
  }
  constexpr std::uint64_t largest = UINT32_MAX;
  entry->size_hostDirEntry = static_cast<std::uint32_t>(std::min(found.size_hostDirName, largest));
  entry->attrib_hostDirEntry = found.directory_hostDirName ? HOST_ATTRIB_DIRECTORY : 0;
  return 0;
}

hostDirStatus hostSysDirLastStatus(const hostDir* dir) {
  const std::vector<hostDirName>& names = dir->listing_hostDir.names_hostDirListing;
  if (dir->next_hostDir == 0 || dir->next_hostDir > names.size()) {
    return hostDirStatus{};
  }
  return names[dir->next_hostDir - 1].status_hostDirName;
}

void hostSysDirClose(hostDir* dir, hostError* /*err*/) {
  forgetLive(dir);
  delete dir;
}
