// Only Win32 calls here; the portable logic is in host_dir.cc.
//
// Directory listing on Windows: FindFirstFileW and FindNextFileW with the
// system's own wildcards (the names in the ANSI code page, as the A calls
// give them; paths past MAX_PATH in the \\?\ form), the directory's identity from its volume and
// file index, and links followed where the find data describes a reparse point.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_dir.h"
#include "host/host_dir_sys.h"
#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

namespace {

// Opens path (a directory, or any file with follow) for its information
// only, following links.  INVALID_HANDLE_VALUE with GetLastError on failure.
HANDLE openForInformation(const std::string& path) {
  return CreateFileW(hostWin32Path(path).c_str(), FILE_READ_ATTRIBUTES,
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
  identity = {info.dwVolumeSerialNumber,
              std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return true;
}

// Every name the system matches with pattern into names.  0, or the error of
// the failed call with *call naming it.  No match at all is an empty list.
DWORD collectNames(const std::string& pattern, hostDirListing& listing, const char** call) {
  WIN32_FIND_DATAW data;
  *call = "FindFirstFileW";
  HANDLE find = FindFirstFileW(hostWin32Path(pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : error;
  }
  DWORD error = 0;
  try {
    do {
      // What a link leads to counts, as a walk follows links: the find data
      // describes the link itself.
      const std::uint64_t size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
      const std::uint32_t at = hostDirAddText(listing, hostWin32Narrow(data.cFileName));
      const auto length = static_cast<std::uint32_t>(listing.text_hostDirListing.size() - at - 1);
      listing.names_hostDirListing.push_back(
          {at, length, size, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, hostDirStatus{}});
    } while (FindNextFileW(find, &data));
  } catch (...) {
    FindClose(find);
    throw;
  }
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    error = GetLastError();
    *call = "FindNextFileW";
  }
  FindClose(find);
  return error;
}

}  // namespace

bool hostSysDirList(std::string_view pattern, hostDirListing& listing, hostError* err) {
  // An empty component matches every name, which the system spells "*".
  std::string system(pattern);
  if (listing.prefix_hostDirListing.size() == pattern.size()) {
    system += '*';
  }
  const char* call = "FindFirstFileW";
  const DWORD error = collectNames(system, listing, &call);
  // A path the system cannot reach at all: a walk that went on without the
  // directory would lose its files unnoticed.
  if (error == ERROR_FILENAME_EXCED_RANGE) {
    hostFail(err, HOST_ERROR_TOO_LONG, "path too long", call, pattern, static_cast<int>(error));
    return false;
  }
  if (error != 0) {
    hostFailCode(err, "opendir failed", call, pattern, error);
    return false;
  }
  if (!identify(listing.prefix_hostDirListing, listing.identity_hostDirListing)) {
    hostFailWin32(err, "opendir failed", "CreateFileA", pattern);
    return false;
  }
  return !hostDirLoops(listing.identity_hostDirListing, pattern, err);
}

void hostSysDirRelease(hostDirListing& /*listing*/) {}

int hostSysDirHold(const hostDirListing& /*listing*/) {
  return -1;
}

void hostSysDirLetGo(int /*handle*/) {}

bool hostSysDirFollowIn(const hostDirListing& listing, int /*handle*/, hostDirName& found,
                        hostError* err) {
  return hostSysDirFollow(listing, found, err);
}

bool hostSysDirFollow(const hostDirListing& listing, hostDirName& found, hostError* err) {
  const std::string path =
      listing.prefix_hostDirListing + std::string(hostDirNameText(listing, found));
  HANDLE handle = openForInformation(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILENAME_EXCED_RANGE) {
      hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "CreateFileW", path,
               static_cast<int>(error));
      return false;
    }
    // The listing found the link itself: when its target is missing it is
    // no vanished name.
    const bool dangling = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    hostFail(err, dangling ? HOST_ERROR_DANGLING : HOST_ERROR_STAT, "stat failed", "CreateFileW",
             path, static_cast<int>(error));
    return false;
  }
  if (!GetFileInformationByHandle(handle, &info)) {
    hostFail(err, HOST_ERROR_STAT, "stat failed", "GetFileInformationByHandle", path,
             static_cast<int>(GetLastError()));
    CloseHandle(handle);
    return false;
  }
  CloseHandle(handle);
  found.directory_hostDirName = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.size_hostDirName = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return true;
}

int hostSysDirMake(const char* path, hostError* err) {
  const std::wstring system = hostWin32Path(path);
  if (CreateDirectoryW(system.c_str(), nullptr)) {
    return HOST_DIR_MADE;
  }
  const DWORD failure = GetLastError();
  if (failure != ERROR_ALREADY_EXISTS) {
    hostFailCode(err, "mkdir failed", "CreateDirectoryW", path, failure);
    return -1;
  }
  // Something is there: a directory itself, a link or junction to one (a
  // reparse point), or neither.
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    hostFailWin32(err, "mkdir failed", "GetFileAttributesW", path);
    return -1;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    hostFailCode(err, "not a directory", "CreateDirectoryW", path, ERROR_DIRECTORY);
    return -1;
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? HOST_DIR_LINKED : HOST_DIR_EXISTED;
}
