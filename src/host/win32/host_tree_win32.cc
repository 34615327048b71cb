// Trees of files written below a directory on Windows.  Every directory of
// the tree is held open without FILE_SHARE_DELETE, so that it can be neither
// moved nor deleted while the tree writes below it, and every name below the
// top is opened relative to its directory's handle (NtCreateFile with a
// RootDirectory: the system's openat), without following a reparse point; a
// directory that is a reparse point is refused.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_sys.h"
#include "host/host_tree.h"
#include "host/host_tree_sys.h"
#include "host/win32/host_win32.h"

#include <winternl.h>

// "The object manager encountered a reparse point."  Older headers lack it.
#ifndef ERROR_REPARSE_POINT_ENCOUNTERED
#define ERROR_REPARSE_POINT_ENCOUNTERED 4395L
#endif

namespace {

// The longest component the file systems take, in characters.
constexpr std::size_t nameMax = 255;
// The longest temporary name: ".rescat-<pid>-<serial>.tmp".
constexpr std::size_t tempMax = 32;

constexpr bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// name in the system's characters (the ANSI code page, as the A calls read it).
std::wstring wide(const std::string& name) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), out.data(), length);
  }
  return out;
}

// Opens name, one component, relative to the directory dir.  0 with *out set,
// or the Win32 error; *created tells whether the open made it.
DWORD openAt(HANDLE dir, const std::string& name, ACCESS_MASK access, ULONG share,
             ULONG disposition, ULONG options, HANDLE* out, bool* created = nullptr) {
  std::wstring text = wide(name);
  UNICODE_STRING unicode;
  unicode.Buffer = text.data();
  unicode.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  const NTSTATUS result = NtCreateFile(
      &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (result < 0) {
    return RtlNtStatusToDosError(result);
  }
  *out = handle;
  if (created != nullptr) {
    *created = status.Information == FILE_CREATED;
  }
  return 0;
}

constexpr ULONG SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A directory held: others may read and write in it, not move or delete it.
constexpr ULONG SHARE_HELD = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK DIRECTORY_ACCESS = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x;
  BY_HANDLE_FILE_INFORMATION y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

DWORD attributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes
                                                   : INVALID_FILE_ATTRIBUTES;
}

// The top, held; a link named as the top is followed.
HANDLE holdTop(const std::string& path) {
  return CreateFileW(hostWin32Path(path).c_str(), DIRECTORY_ACCESS | SYNCHRONIZE, SHARE_HELD,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string below(const hostTree* tree, std::string_view name) {
  std::string path = tree->paths_hostTree.back();
  if (!path.empty() && !isSeparator(path.back()) && path.back() != ':') {
    path += '\\';
  }
  path += name;
  return path;
}

hostTree* newTree(HANDLE handle, const std::string& path, hostError* err) {
  hostTree* tree = new (std::nothrow) hostTree{};
  if (tree == nullptr) {
    CloseHandle(handle);
    hostFailCode(err, "open failed", "CreateFileA", path, ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  tree->handles_hostTree.push_back(handle);
  tree->names_hostTree.emplace_back();
  tree->paths_hostTree.push_back(path);
  return tree;
}

// Gives the file of handle the name to in dir, relative to the directory's
// handle, over a file of that name when replace is set.  0, or the Win32
// error.
DWORD renameAt(HANDLE handle, HANDLE dir, const std::string& to, bool replace) {
  const std::wstring name = wide(to);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = dir;
  rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK status{};
  const NTSTATUS result =
      NtSetInformationFile(handle, &status, rename, static_cast<ULONG>(buffer.size()),
                           static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
  return result < 0 ? RtlNtStatusToDosError(result) : 0;
}

// Windows renames nothing over a file that is open, as the library is that
// a store replaces (it holds it open and locked), but it renames an open
// file that every handle lets be deleted, as the host's handles do.  So the
// file at the tree's name is renamed aside, under a temporary name of this
// run's own, the new file (handle) given the name, and the file aside
// marked for deletion: its name goes with its last handle, and a sweep
// removes one that a process still held then.  When the new file cannot
// take the name, the old one gets it back.  0, or the Win32 error; a
// read-only file, or one that cannot be renamed, is ERROR_ACCESS_DENIED as
// before.
DWORD replaceOpenFile(hostTree* tree, HANDLE dir, HANDLE handle) {
  HANDLE there = nullptr;
  if (openAt(dir, tree->name_hostTree, DELETE | FILE_READ_ATTRIBUTES, SHARE_ALL, FILE_OPEN,
             FILE_NON_DIRECTORY_FILE, &there) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  const DWORD attributes = attributesOf(there);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    CloseHandle(there);
    return ERROR_ACCESS_DENIED;
  }
  char aside[tempMax + 8];
  DWORD error = ERROR_FILE_EXISTS;
  while (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    std::snprintf(aside, sizeof aside, ".rescat-%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), tree->serial_hostTree++);
    error = renameAt(there, dir, aside, false);
  }
  if (error != 0) {
    CloseHandle(there);
    return ERROR_ACCESS_DENIED;
  }
  error = renameAt(handle, dir, tree->name_hostTree, false);
  if (error != 0) {
    renameAt(there, dir, tree->name_hostTree, false);
    CloseHandle(there);
    return error;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(there, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(there);
  return 0;
}

}  // namespace

hostTree* hostSysTreeOpen(const char* path, bool make, hostError* err) {
  const std::string top(path);
  if (make && !CreateDirectoryW(hostWin32Path(top).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    hostFailWin32(err, "mkdir failed", "CreateDirectoryA", top);
    return nullptr;
  }
  HANDLE handle = holdTop(top);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "open failed", "CreateFileA", top);
    return nullptr;
  }
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    hostFailCode(err, "not a directory", "CreateFileA", top, ERROR_DIRECTORY);
    return nullptr;
  }
  return newTree(handle, top, err);
}

hostTree* hostSysTreeOpenFor(const char* path, const char** name, hostError* err) {
  const std::string_view text(path);
  std::size_t start = text.size();
  while (start > 0 && !isSeparator(text[start - 1]) && text[start - 1] != ':') {
    --start;
  }
  if (start == text.size()) {
    hostFailCode(err, "not a file name", "CreateFileA", text, ERROR_DIRECTORY);
    return nullptr;
  }
  // "x" lies in ".", "\x" in "\", "C:x" in "C:", "d\x" in "d".
  std::string directory(text.substr(0, start));
  if (directory.empty()) {
    directory = ".";
  } else if (directory.size() > 1 && isSeparator(directory.back()) &&
             directory[directory.size() - 2] != ':') {
    directory.pop_back();
  }
  hostTree* tree = hostSysTreeOpen(directory.c_str(), false, err);
  if (tree != nullptr) {
    tree->paths_hostTree.back().assign(text.substr(0, start));
    *name = path + start;
  }
  return tree;
}

int hostSysTreeEnter(hostTree* tree, const char* name, hostError* err) {
  const std::string path = below(tree, name);
  HANDLE handle = nullptr;
  bool created = false;
  const DWORD error = openAt(tree->handles_hostTree.back(), name, DIRECTORY_ACCESS, SHARE_HELD,
                             FILE_OPEN_IF, FILE_DIRECTORY_FILE, &handle, &created);
  if (error != 0) {
    // A reparse point to a file is no directory either; tell a link apart.
    HANDLE there = nullptr;
    if (openAt(tree->handles_hostTree.back(), name, FILE_READ_ATTRIBUTES, SHARE_ALL, FILE_OPEN, 0,
               &there) == 0) {
      const DWORD attributes = attributesOf(there);
      CloseHandle(there);
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return HOST_DIR_LINKED;
      }
    }
    hostFailCode(err, error == ERROR_DIRECTORY ? "not a directory" : "mkdir failed", "NtCreateFile",
                 path, error);
    return -1;
  }
  const int result = created ? HOST_DIR_MADE : HOST_DIR_EXISTED;
  const DWORD attributes = attributesOf(handle);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    hostFailWin32(err, "open failed", "GetFileInformationByHandle", path);
    CloseHandle(handle);
    return -1;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    return HOST_DIR_LINKED;
  }
  try {
    tree->handles_hostTree.push_back(handle);
    tree->names_hostTree.emplace_back(name);
    tree->paths_hostTree.push_back(path);
  } catch (const std::bad_alloc&) {
    CloseHandle(handle);
    hostFailCode(err, "open failed", "CreateFileA", path, ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  return result;
}

void hostSysTreeLeave(hostTree* tree) {
  if (tree == nullptr || tree->handles_hostTree.size() < 2) {
    return;
  }
  CloseHandle(tree->handles_hostTree.back());
  tree->handles_hostTree.pop_back();
  tree->names_hostTree.pop_back();
  tree->paths_hostTree.pop_back();
}

hostFile* hostSysTreeCreate(hostTree* tree, const char* name, hostError* err) {
  const std::string path = below(tree, name);
  HANDLE dir = tree->handles_hostTree.back();
  HANDLE there = nullptr;
  if (openAt(dir, name, FILE_READ_ATTRIBUTES, SHARE_ALL, FILE_OPEN, 0, &there) == 0) {
    const DWORD attributes = attributesOf(there);
    const bool disk = GetFileType(there) == FILE_TYPE_DISK;
    CloseHandle(there);
    if (!disk || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      hostFailCode(
          err, "not a regular file", "NtCreateFile", path,
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
              ? ERROR_DIRECTORY_NOT_SUPPORTED
              : ERROR_NOT_SUPPORTED);
      return nullptr;
    }
  }
  for (;;) {
    char temp[tempMax + 8];
    std::snprintf(temp, sizeof temp, ".rescat-%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), tree->serial_hostTree++);
    HANDLE handle = nullptr;
    const DWORD error = openAt(dir, temp, GENERIC_WRITE, FILE_SHARE_READ, FILE_CREATE,
                               FILE_NON_DIRECTORY_FILE, &handle);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      continue;
    }
    if (error != 0) {
      hostFailCode(err, "create failed", "NtCreateFile", below(tree, temp), error);
      return nullptr;
    }
    hostFile* file = hostSysFileAdopt(handle, path.c_str(), err);
    tree->temp_hostTree = temp;
    tree->name_hostTree = name;
    if (file == nullptr) {
      hostSysTreeDiscard(tree);
      return nullptr;
    }
    return file;
  }
}

int hostSysTreeCommit(hostTree* tree, hostError* err) {
  // The handles keep every directory in place; should a file system not
  // honour that, a directory that is no longer the one at its name is found
  // here.
  for (std::size_t level = 1; level < tree->handles_hostTree.size(); ++level) {
    HANDLE there = nullptr;
    const DWORD error = openAt(tree->handles_hostTree[level - 1], tree->names_hostTree[level],
                               FILE_READ_ATTRIBUTES, SHARE_ALL, FILE_OPEN, 0, &there);
    bool same = false;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (error == 0) {
      same = sameFile(there, tree->handles_hostTree[level]);
      attributes = attributesOf(there);
      CloseHandle(there);
    }
    if (!same) {
      hostSysTreeDiscard(tree);
      hostFailCode(
          err, "directory replaced", "NtCreateFile", tree->paths_hostTree[level],
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
              ? ERROR_REPARSE_POINT_ENCOUNTERED
              : ERROR_DIRECTORY);
      return HOST_TREE_REPLACED;
    }
  }
  HANDLE dir = tree->handles_hostTree.back();
  const std::string path = below(tree, tree->name_hostTree);
  HANDLE handle = nullptr;
  DWORD error = openAt(dir, tree->temp_hostTree, DELETE, SHARE_ALL, FILE_OPEN,
                       FILE_NON_DIRECTORY_FILE, &handle);
  if (error == 0) {
    error = renameAt(handle, dir, tree->name_hostTree, true);
    if (error == ERROR_ACCESS_DENIED) {
      error = replaceOpenFile(tree, dir, handle);
    }
    CloseHandle(handle);
  }
  if (error != 0) {
    hostFailCode(err, "rename failed", "NtSetInformat", path, error);
    hostSysTreeDiscard(tree);
    return -1;
  }
  tree->temp_hostTree.clear();
  return 0;
}

void hostSysTreeDiscard(hostTree* tree) {
  if (tree == nullptr || tree->temp_hostTree.empty()) {
    return;
  }
  HANDLE handle = nullptr;
  if (openAt(tree->handles_hostTree.back(), tree->temp_hostTree, DELETE, SHARE_ALL, FILE_OPEN,
             FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &handle) == 0) {
    CloseHandle(handle);
  }
  tree->temp_hostTree.clear();
}

void hostSysTreeClose(hostTree* tree) {
  for (HANDLE handle : tree->handles_hostTree) {
    CloseHandle(handle);
  }
  delete tree;
}

const char* hostSysTreeRefusal(std::size_t /*topLength*/, const char* name) {
  // Each name is opened relative to its directory's handle, and the top in
  // the \\?\ form when it is long, so only a single name is limited, not the
  // path.
  std::size_t run = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    run = isSeparator(*c) ? 0 : run + 1;
    if (run > nameMax) {
      return "has a component longer than Windows file names can be";
    }
  }
  return nullptr;
}

namespace {

// The pid in a name that hostSysTreeCreate makes,
// ".rescat-<digits>-<digits>.tmp"; false for any other name.
bool temporaryPid(std::wstring_view name, DWORD* pid) {
  constexpr std::wstring_view head = L".rescat-";
  constexpr std::wstring_view tail = L".tmp";
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail) {
    return false;
  }
  const std::wstring_view middle =
      name.substr(head.size(), name.size() - head.size() - tail.size());
  const std::size_t dash = middle.find(L'-');
  if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == middle.size() || dash > 10) {
    return false;
  }
  unsigned long long value = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) {
      continue;
    }
    if (middle[i] < L'0' || middle[i] > L'9') {
      return false;
    }
    if (i < dash) {
      value = value * 10 + static_cast<unsigned>(middle[i] - L'0');
    }
  }
  if (value > 0xFFFFFFFFull) {
    return false;
  }
  *pid = static_cast<DWORD>(value);
  return true;
}

// Whether the process pid has ended (or never was).  A process that cannot
// be asked is taken to live.
bool processGone(DWORD pid) {
  if (pid == GetCurrentProcessId()) {
    return false;
  }
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) {
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

}  // namespace

int hostSysTreeSweep(hostTree* tree, hostError* err) {
  HANDLE dir = tree->handles_hostTree.back();
  std::wstring pattern(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(dir, pattern.data(), static_cast<DWORD>(pattern.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= pattern.size()) {
    pattern.resize(length + 1);
    length = GetFinalPathNameByHandleW(dir, pattern.data(), static_cast<DWORD>(pattern.size()),
                                       FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= pattern.size()) {
    hostFailWin32(err, "sweep failed", "GetFinalPathNameByHandleW", tree->paths_hostTree.back());
    return -1;
  }
  pattern.resize(length);
  pattern += L"\\.rescat-*.tmp";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      return 0;
    }
    hostFailWin32(err, "sweep failed", "FindFirstFileW", tree->paths_hostTree.back());
    return -1;
  }
  std::vector<std::string> candidates;
  do {
    DWORD pid = 0;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        temporaryPid(found.cFileName, &pid) && processGone(pid)) {
      // The name is digits and ASCII: the same in every code page.
      std::string name;
      for (const wchar_t* c = found.cFileName; *c != L'\0'; ++c) {
        name += static_cast<char>(*c);
      }
      candidates.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  int removed = 0;
  for (const std::string& name : candidates) {
    // A writer's handle shares no deletion while it is open: the open fails
    // for a file that anyone still writes.
    HANDLE handle = nullptr;
    if (openAt(dir, name, DELETE, SHARE_ALL, FILE_OPEN,
               FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE | FILE_OPEN_REPARSE_POINT,
               &handle) == 0) {
      CloseHandle(handle);
      ++removed;
    }
  }
  return removed;
}
