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

// The records of the statuses read ahead that failed, by the name's index,
// handed out when the caller reaches the name.
using hostDirFailures = std::vector<std::unique_ptr<hostError>>;

// A subdirectory listed before the caller opens it (see listBelow): its
// listing, its statuses read.
struct hostDirAhead {
  hostDirListing listing_hostDirAhead;
  hostDirFailures failed_hostDirAhead;
  char separator_hostDirAhead;  // the one after the name in the pattern it was listed by
};

// An enumeration: the directory's listing, how far it has been read, and its
// place on the list of live ones.
struct hostDir {
  hostDirListing listing_hostDir;
  std::size_t next_hostDir;
  hostDir* older_hostDir;  // the next older live enumeration
  hostDirFailures failed_hostDir = {};
  // The subdirectories listed ahead, by the name's index.
  std::vector<std::unique_ptr<hostDirAhead>> below_hostDir = {};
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

// The threads a run may read statuses on.
unsigned statusThreads() {
  return std::min<unsigned>(READ_AHEAD_THREADS,
                            static_cast<unsigned>(std::max(1, hostSysProcessorCount())));
}

// Reads the statuses of the listing's names on up to threads threads;
// failed, sized to the names, takes the records of those that fail.
void readStatuses(hostDirListing& listing, hostDirFailures& failed, unsigned threads) {
  std::vector<hostDirName>& names = listing.names_hostDirListing;
  // Handed out a few names at a time, each thread within a handle of its
  // own on the directory.
  constexpr std::size_t SHARE = 16;
  std::atomic<std::size_t> next{0};
  const auto work = [&](bool own) {
    const int handle = own ? hostSysDirHold(listing) : -1;
    for (std::size_t first = next.fetch_add(SHARE); first < names.size();
         first = next.fetch_add(SHARE)) {
      for (std::size_t i = first; i < std::min(names.size(), first + SHARE); ++i) {
        if (!names[i].follow_hostDirName) {
          continue;
        }
        hostError err{};
        if (handle >= 0 ? hostSysDirFollowIn(listing, handle, names[i], &err)
                        : hostSysDirFollow(listing, names[i], &err)) {
          names[i].follow_hostDirName = false;
        } else {
          failed[i].reset(new (std::nothrow) hostError(err));
        }
      }
    }
    hostSysDirLetGo(handle);
  };
  hostRunWorkers(
      threads - 1, [&](unsigned) { work(true); }, [&](unsigned helpers) { work(helpers > 0); });
}

// The subdirectories of a directory just opened are listed, and their
// statuses read, on the threads at once, one subdirectory a thread, as a
// walk will open them one after another: each waits on the system for most
// of its time.  The caller's open of one takes what was listed (takeAhead),
// after the loop check against the enumerations live then; anything that
// fails here is left to that open, which fails as it would have.  At most
// BELOW_MOST subdirectories and BELOW_NAMES names are listed ahead.
constexpr std::size_t BELOW_MOST = 64;
constexpr std::size_t BELOW_NAMES = 65536;

void listBelow(hostDir* dir, unsigned threads) {
  const hostDirListing& listing = dir->listing_hostDir;
  const std::vector<hostDirName>& names = listing.names_hostDirListing;
  std::vector<std::size_t> subdirectories;
  for (std::size_t i = 0; i < names.size() && subdirectories.size() < BELOW_MOST; ++i) {
    const std::string_view name = hostDirNameText(listing, names[i]);
    if (names[i].directory_hostDirName && !names[i].follow_hostDirName && name != "." &&
        name != "..") {
      subdirectories.push_back(i);
    }
  }
  if (subdirectories.size() < 2 || threads < 2 || hostSeamInstalled() != nullptr) {
    return;
  }
  try {
    dir->below_hostDir.resize(names.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> listed{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < subdirectories.size() && listed < BELOW_NAMES; k = next++) {
      const std::size_t i = subdirectories[k];
      try {
        auto ahead = std::make_unique<hostDirAhead>();
        // As a walk descends: with the separator its own pattern was split
        // at, a backslash after a bare pattern.
        const std::string& prefix = listing.prefix_hostDirListing;
        ahead->separator_hostDirAhead = prefix.empty() ? '\\' : prefix.back();
        std::string pattern(prefix);
        pattern += hostDirNameText(listing, names[i]);
        pattern += ahead->separator_hostDirAhead;
        pattern += '*';
        hostDirListing& below = ahead->listing_hostDirAhead;
        hostError ignored{};
        const bool made = listDirectory(pattern, below, &ignored);
        if (made) {
          ahead->failed_hostDirAhead.resize(below.names_hostDirListing.size());
          readStatuses(below, ahead->failed_hostDirAhead, 1);
        }
        hostSysDirRelease(below);
        if (made) {
          listed += below.names_hostDirListing.size();
          dir->below_hostDir[i] = std::move(ahead);
        }
      } catch (const std::bad_alloc&) {
        // Left to the caller's open.
      }
    }
  };
  hostRunWorkers(
      static_cast<unsigned>(std::min<std::size_t>(threads, subdirectories.size())) - 1,
      [&](unsigned) { work(); }, [&](unsigned) { work(); });
}

// At the open, before the caller has read a name.
void readAhead(hostDir* dir) {
  if (hostSeamInstalled() != nullptr) {
    return;
  }
  const std::size_t count = dir->listing_hostDir.names_hostDirListing.size();
  try {
    dir->failed_hostDir.resize(count);
  } catch (const std::bad_alloc&) {
    return;  // every status is read as the caller reaches it
  }
  const unsigned threads = statusThreads();
  readStatuses(dir->listing_hostDir, dir->failed_hostDir, count < READ_AHEAD_LEAST ? 1 : threads);
  listBelow(dir, threads);
}

// The listing ahead of the subdirectory that pattern opens, taken from the
// newest live enumeration, whose last name it must be (the walk descends
// into the name it has just read), with every name and by the pattern it
// was listed by: "<prefix><name><separator>*".
std::unique_ptr<hostDirAhead> takeAhead(std::string_view pattern) {
  hostDir* parent = liveDirs;
  if (parent == nullptr || hostSeamInstalled() != nullptr || parent->next_hostDir == 0 ||
      parent->next_hostDir > parent->below_hostDir.size()) {
    return nullptr;
  }
  std::unique_ptr<hostDirAhead>& slot = parent->below_hostDir[parent->next_hostDir - 1];
  if (slot == nullptr) {
    return nullptr;
  }
  const hostDirListing& listing = parent->listing_hostDir;
  const std::string_view prefix = listing.prefix_hostDirListing;
  const std::string_view name =
      hostDirNameText(listing, listing.names_hostDirListing[parent->next_hostDir - 1]);
  if (pattern.size() != prefix.size() + name.size() + 2 ||
      pattern.substr(0, prefix.size()) != prefix ||
      pattern.substr(prefix.size(), name.size()) != name ||
      pattern[prefix.size() + name.size()] != slot->separator_hostDirAhead ||
      pattern.back() != '*') {
    return nullptr;
  }
  return std::move(slot);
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
  if (std::unique_ptr<hostDirAhead> ahead = takeAhead(text)) {
    hostError loop{};
    hostDirListing& listing = ahead->listing_hostDirAhead;
    if (!hostDirLoops(listing.identity_hostDirListing, text, &loop)) {
      hostDir* dir = nullptr;
      try {
        dir = new hostDir{std::move(listing), 0, liveDirs, std::move(ahead->failed_hostDirAhead)};
      } catch (const std::bad_alloc&) {
        // Listed again below.
      }
      if (dir != nullptr) {
        liveDirs = dir;
        listBelow(dir, statusThreads());
        return dir;
      }
    }
  }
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
