// Directory enumeration on Windows: FindFirstFileA and FindNextFileA with
// the system's own wildcards, the names then put into ascending byte order,
// and the same loop detection as on every other platform.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_sys.h"
#include "host/host_win32.h"

namespace {

// One name the system matched, with what its find data told about it.
struct hostDirName {
  std::string name_hostDirName;
  DWORD attributes_hostDirName;
  std::uint64_t size_hostDirName;
};

// A directory's identity: the volume and the file index within it.
struct hostDirIdentity {
  DWORD volume_hostDirIdentity;
  DWORD indexHigh_hostDirIdentity;
  DWORD indexLow_hostDirIdentity;
};

bool sameDirectory(const hostDirIdentity& a, const hostDirIdentity& b) {
  return a.volume_hostDirIdentity == b.volume_hostDirIdentity &&
         a.indexHigh_hostDirIdentity == b.indexHigh_hostDirIdentity &&
         a.indexLow_hostDirIdentity == b.indexLow_hostDirIdentity;
}

}  // namespace

// An enumeration: every matching name of the directory, read and sorted at
// open, so that no find handle stays open while the caller descends.
struct hostDir {
  hostDirIdentity identity_hostDir;  // for loop detection
  std::string prefix_hostDir;        // the caller's text up to its separator
  std::vector<hostDirName> names_hostDir;
  std::size_t next_hostDir;
  hostDir* older_hostDir;  // the next older live enumeration
};

namespace {

// The newest live enumeration; every live one is on this list.
hostDir* liveDirs = nullptr;

constexpr bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isLive(const hostDirIdentity& identity) {
  for (const hostDir* dir = liveDirs; dir != nullptr; dir = dir->older_hostDir) {
    if (sameDirectory(dir->identity_hostDir, identity)) {
      return true;
    }
  }
  return false;
}

void forgetLive(hostDir* gone) {
  for (hostDir** link = &liveDirs; *link != nullptr; link = &(*link)->older_hostDir) {
    if (*link == gone) {
      *link = gone->older_hostDir;
      return;
    }
  }
}

// Opens path (a directory, or any file with follow) for its information
// only, following links.  INVALID_HANDLE_VALUE with GetLastError on failure.
HANDLE openForInformation(const std::string& path) {
  return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The identity of the directory that names the prefix ("" for the current
// one).  False with GetLastError on failure.
bool identify(const std::string& prefix, hostDirIdentity& identity) {
  HANDLE handle = openForInformation(prefix.empty() ? std::string(".") : prefix);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known) {
    SetLastError(error);
    return false;
  }
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// Every name the system matches with pattern into names.  0, or the error of
// the failed call with *call naming it.  No match at all is an empty list.
DWORD collectNames(const std::string& pattern, std::vector<hostDirName>& names, const char** call) {
  WIN32_FIND_DATAA data;
  *call = "FindFirstFileA";
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : error;
  }
  DWORD error = 0;
  do {
    const std::string_view name(data.cFileName);
    // A name the entry record cannot hold cannot be handed out.
    if (name.size() < sizeof(hostDirEntry{}.name_hostDirEntry)) {
      const std::uint64_t size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
      names.push_back({std::string(name), data.dwFileAttributes, size});
    }
  } while (FindNextFileA(find, &data));
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    error = GetLastError();
    *call = "FindNextFileA";
  }
  FindClose(find);
  return error;
}

// Fills entry's size and attributes for a name whose find data describes a
// link: what the link leads to counts, as a walk follows links.  False, with
// the record filled, when that cannot be read.
bool followLink(const hostDir& dir, const std::string& name, hostError* err, hostDirName& found) {
  const std::string path = dir.prefix_hostDir + name;
  if (path.size() >= MAX_PATH) {
    hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "CreateFileA", path,
             ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  HANDLE handle = openForInformation(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE) {
    hostFail(err, HOST_ERROR_STAT, "stat failed", "CreateFileA", path,
             static_cast<int>(GetLastError()));
    return false;
  }
  if (!GetFileInformationByHandle(handle, &info)) {
    hostFail(err, HOST_ERROR_STAT, "stat failed", "GetFileInformationByHandle", path,
             static_cast<int>(GetLastError()));
    CloseHandle(handle);
    return false;
  }
  CloseHandle(handle);
  found.attributes_hostDirName = info.dwFileAttributes;
  found.size_hostDirName = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return true;
}

}  // namespace

hostDir* hostSysDirOpen(const char* pattern, hostError* err) {
  if (pattern == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "FindFirstFileA", "",
             ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string_view text(pattern);
  const auto sep = std::find_if(text.rbegin(), text.rend(), isSeparator);
  const std::size_t prefixLength = static_cast<std::size_t>(text.rend() - sep);
  hostDir* dir = new (std::nothrow) hostDir{};
  if (dir == nullptr) {
    hostFailCode(err, "opendir failed", "FindFirstFileA", text, ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Past MAX_PATH the ANSI calls fail or, worse, act on a cut path; a walk
  // that went on without the directory would lose its files unnoticed.
  if (text.size() + 1 >= MAX_PATH) {
    hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "FindFirstFileA", text,
             ERROR_FILENAME_EXCED_RANGE);
    delete dir;
    return nullptr;
  }
  const char* call = "FindFirstFileA";
  DWORD error = 0;
  // A huge directory may exhaust memory here: that is a failed open too.
  try {
    // The prefix keeps its separator, so that "C:\" stays the root of C:
    // rather than C:'s current directory.  An empty component matches
    // every name, which the system spells "*".
    dir->prefix_hostDir.assign(text.substr(0, prefixLength));
    std::string system(text);
    if (prefixLength == text.size()) {
      system += '*';
    }
    error = collectNames(system, dir->names_hostDir, &call);
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error != 0) {
    hostFailCode(err, "opendir failed", call, text, error);
    delete dir;
    return nullptr;
  }
  if (!identify(dir->prefix_hostDir, dir->identity_hostDir)) {
    hostFailWin32(err, "opendir failed", "CreateFileA", text);
    delete dir;
    return nullptr;
  }
  // A walk keeps its ancestors' enumerations open while it descends, so
  // meeting one of them again means a link leads back up the tree.
  if (isLive(dir->identity_hostDir)) {
    hostFail(err, HOST_ERROR_LOOP, "directory loop", "FindFirstFileA", text,
             ERROR_CANT_RESOLVE_FILENAME);
    delete dir;
    return nullptr;
  }
  // Byte order, so that every run on every machine sees the same sequence;
  // the system gives its own order (or none).
  std::sort(dir->names_hostDir.begin(), dir->names_hostDir.end(),
            [](const hostDirName& a, const hostDirName& b) {
              return a.name_hostDirName < b.name_hostDirName;
            });
  dir->older_hostDir = liveDirs;
  liveDirs = dir;
  return dir;
}

int hostSysDirRead(hostDir* dir, hostError* err, hostDirEntry* entry) {
  if (dir == nullptr || entry == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "FindNextFileA", "",
             ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (dir->next_hostDir >= dir->names_hostDir.size()) {
    return 1;
  }
  hostDirName found = dir->names_hostDir[dir->next_hostDir++];
  // Named even when its status fails, so that the caller can tell a name it
  // passes over anyway.
  hostCopyField(entry->name_hostDirEntry, found.name_hostDirName);
  if ((found.attributes_hostDirName & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      !followLink(*dir, found.name_hostDirName, err, found)) {
    // The listing found the link itself: when its target is missing it is
    // no vanished name.
    if (err != nullptr && err->code_hostError == HOST_ERROR_STAT &&
        (err->oserr_hostError == ERROR_FILE_NOT_FOUND ||
         err->oserr_hostError == ERROR_PATH_NOT_FOUND)) {
      err->code_hostError = HOST_ERROR_DANGLING;
    }
    return -1;
  }
  constexpr std::uint64_t largest = UINT32_MAX;
  entry->size_hostDirEntry = static_cast<std::uint32_t>(std::min(found.size_hostDirName, largest));
  entry->attrib_hostDirEntry =
      (found.attributes_hostDirName & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HOST_ATTRIB_DIRECTORY : 0;
  hostCopyField(entry->name_hostDirEntry, found.name_hostDirName);
  return 0;
}

void hostSysDirClose(hostDir* dir, hostError* err) {
  if (dir == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "FindClose", "",
             ERROR_INVALID_PARAMETER);
    return;
  }
  forgetLive(dir);
  delete dir;
}

int hostSysDirMake(const char* path, hostError* err) {
  if (path == nullptr) {
    hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", "CreateDirectoryA", "",
             ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (CreateDirectoryA(path, nullptr)) {
    return HOST_DIR_MADE;
  }
  const DWORD failure = GetLastError();
  if (failure != ERROR_ALREADY_EXISTS) {
    hostFailCode(err, "mkdir failed", "CreateDirectoryA", path, failure);
    return -1;
  }
  // Something is there: a directory itself, a link or junction to one (a
  // reparse point), or neither.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    hostFailWin32(err, "mkdir failed", "GetFileAttributesA", path);
    return -1;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    hostFailCode(err, "not a directory", "CreateDirectoryA", path, ERROR_DIRECTORY);
    return -1;
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? HOST_DIR_LINKED : HOST_DIR_EXISTED;
}
