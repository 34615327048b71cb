// Trees of files written below a directory on Windows.  Every directory of
// the tree is held open without FILE_SHARE_DELETE, so that it can be neither
// moved nor deleted, nor swapped for a junction or a link, while the tree
// writes below it; each is opened without following a reparse point, and
// one that is a reparse point is refused.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_sys.h"
#include "host/host_tree_sys.h"
#include "host/host_win32.h"

// "The object manager encountered a reparse point."  Older headers lack it.
#ifndef ERROR_REPARSE_POINT_ENCOUNTERED
#define ERROR_REPARSE_POINT_ENCOUNTERED 4395L
#endif

struct hostTree {
  std::vector<HANDLE> handles_hostTree;     // the top, then each directory entered
  std::vector<std::string> paths_hostTree;  // the path of each
  std::string temp_hostTree;                // the file being written: its own path
  std::string name_hostTree;                // and the path it is to have
  unsigned serial_hostTree = 0;
};

namespace {

// The longest component the file systems take, in characters.
constexpr std::size_t nameMax = 255;
// The longest temporary name: ".rescat-<pid>-<serial>.tmp".
constexpr std::size_t tempMax = 32;

constexpr bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Held so that nobody moves or deletes it meanwhile; a reparse point is
// opened itself, not what it points to.
HANDLE holdDirectory(const std::string& path, bool followTop) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followTop ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, flags, nullptr);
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
  tree->paths_hostTree.push_back(path);
  return tree;
}

}  // namespace

hostTree* hostSysTreeOpen(const char* path, bool make, hostError* err) {
  if (path == nullptr) {
    hostFailCode(err, "invalid argument", "CreateFileA", "", ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string top(path);
  if (top.size() + 1 >= MAX_PATH) {
    hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "CreateFileA", top,
             ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  if (make && !CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    hostFailWin32(err, "mkdir failed", "CreateDirectoryA", top);
    return nullptr;
  }
  HANDLE handle = holdDirectory(top, true);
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
  if (path == nullptr || name == nullptr) {
    hostFailCode(err, "invalid argument", "CreateFileA", "", ERROR_INVALID_PARAMETER);
    return nullptr;
  }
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
  if (tree == nullptr || name == nullptr) {
    hostFailCode(err, "invalid argument", "CreateDirectoryA", "", ERROR_INVALID_PARAMETER);
    return -1;
  }
  const std::string path = below(tree, name);
  if (path.size() + 1 >= MAX_PATH) {
    hostFail(err, HOST_ERROR_TOO_LONG, "path too long", "CreateDirectoryA", path,
             ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  int result = HOST_DIR_MADE;
  if (!CreateDirectoryA(path.c_str(), nullptr)) {
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      hostFailWin32(err, "mkdir failed", "CreateDirectoryA", path);
      return -1;
    }
    result = HOST_DIR_EXISTED;
  }
  HANDLE handle = holdDirectory(path, false);
  if (handle == INVALID_HANDLE_VALUE) {
    hostFailWin32(err, "open failed", "CreateFileA", path);
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    hostFailWin32(err, "open failed", "GetFileInformationByHandle", path);
    CloseHandle(handle);
    return -1;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    return HOST_DIR_LINKED;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    hostFailCode(err, "not a directory", "CreateDirectoryA", path, ERROR_DIRECTORY);
    return -1;
  }
  try {
    tree->handles_hostTree.push_back(handle);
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
  tree->paths_hostTree.pop_back();
}

hostFile* hostSysTreeCreate(hostTree* tree, const char* name, hostError* err) {
  if (tree == nullptr || name == nullptr) {
    hostFailCode(err, "invalid argument", "CreateFileA", "", ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = below(tree, name);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    hostFailCode(err, "not a regular file", "CreateFileA", path,
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_DIRECTORY_NOT_SUPPORTED
                                                              : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  for (;;) {
    char temp[tempMax + 8];
    std::snprintf(temp, sizeof temp, ".rescat-%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), tree->serial_hostTree++);
    const std::string tempPath = below(tree, temp);
    HANDLE handle = CreateFileA(tempPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      continue;
    }
    if (handle == INVALID_HANDLE_VALUE) {
      hostFailWin32(err, "create failed", "CreateFileA", tempPath);
      return nullptr;
    }
    hostFile* file = hostSysFileAdopt(handle, path.c_str(), err);
    if (file == nullptr) {
      DeleteFileA(tempPath.c_str());
      return nullptr;
    }
    tree->temp_hostTree = tempPath;
    tree->name_hostTree = path;
    return file;
  }
}

int hostSysTreeCommit(hostTree* tree, hostError* err) {
  if (tree == nullptr) {
    hostFailCode(err, "invalid argument", "MoveFileExA", "", ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The handles keep every directory in place; should a file system not
  // honour that, a directory that is no longer one is found here.
  for (std::size_t level = 1; level < tree->paths_hostTree.size(); ++level) {
    const DWORD attributes = GetFileAttributesA(tree->paths_hostTree[level].c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      DeleteFileA(tree->temp_hostTree.c_str());
      hostFailCode(
          err, "directory replaced", "GetFileAttri", tree->paths_hostTree[level],
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
              ? ERROR_REPARSE_POINT_ENCOUNTERED
              : ERROR_DIRECTORY);
      return HOST_TREE_REPLACED;
    }
  }
  if (!MoveFileExA(tree->temp_hostTree.c_str(), tree->name_hostTree.c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    hostFailWin32(err, "rename failed", "MoveFileExA", tree->name_hostTree);
    DeleteFileA(tree->temp_hostTree.c_str());
    return -1;
  }
  return 0;
}

void hostSysTreeDiscard(hostTree* tree) {
  if (tree != nullptr && !tree->temp_hostTree.empty()) {
    DeleteFileA(tree->temp_hostTree.c_str());
  }
}

void hostSysTreeClose(hostTree* tree) {
  for (HANDLE handle : tree->handles_hostTree) {
    CloseHandle(handle);
  }
  delete tree;
}

const char* hostSysTreeRefusal(std::size_t topLength, const char* name) {
  std::size_t run = 0;
  std::size_t directory = 0;  // the length of name up to its last separator
  std::size_t length = 0;
  for (const char* c = name; *c != '\0'; ++c, ++length) {
    if (isSeparator(*c)) {
      run = 0;
      directory = length;
    } else if (++run > nameMax) {
      return "has a component longer than Windows file names can be";
    }
  }
  // The ANSI calls reach no path of MAX_PATH characters or more: neither
  // the file's nor the temporary file's beside it.
  const std::size_t file = topLength + 1 + length;
  const std::size_t temp = topLength + 1 + directory + 1 + tempMax;
  if (file + 1 > MAX_PATH || temp + 1 > MAX_PATH) {
    return "makes a path longer than Windows reaches (MAX_PATH)";
  }
  return nullptr;
}
