// The platform primitives behind the host services.
//
// host_services.cc calls these after the test seam has had its say and after
// it has refused the arguments no primitive takes (null paths, handles and
// buffers, unknown modes), so a primitive is only ever given what it can
// serve.  The platform files (posix/host_*_posix.cc, or win32/host_*_win32.cc
// on Windows) implement them with the same contracts as the services of the
// same name in host.h, but for the directory enumeration: host_dir.cc
// implements hostSysDirOpen, hostSysDirRead and hostSysDirClose over the
// platform's part of it (host_dir_sys.h).
// Nothing outside src/host includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"

hostFile* hostSysFileOpen(const char* path, int mode, hostError* err);
int hostSysFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err);
int hostSysFileReadOnce(hostFile* file, void* buffer, std::size_t count, hostError* err);
int hostSysFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err);
int hostSysFileWriteAt(hostFile* file, const void* bytes, std::size_t count, std::int64_t position,
                       hostError* err);
int hostSysFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err);
// kernel false: the read-and-write copy only, as where the system has no
// copy of its own.
std::int64_t hostSysFileCopy(hostFile* from, hostFile* to, std::size_t count, bool kernel,
                             hostError* err);
std::int32_t hostSysFileTell(hostFile* file, hostError* err);
std::int64_t hostSysFileSize(hostFile* file, hostError* err);
int hostSysFileLock(hostFile* file, hostError* err);
int hostSysFileClose(hostFile* file, hostError* err);
int hostSysFileAccess(const char* path, int mode, hostError* err);
hostFile* hostSysFileCreate(const char* path, hostError* err);
int hostSysFileRename(const char* from, const char* to, hostError* err);
int hostSysFileRemove(const char* path, hostError* err);
int hostSysFileIdentity(hostFile* file, hostFileId* id, hostError* err);
int hostSysPathIdentity(const char* path, hostFileId* id, hostError* err);
int hostSysStdoutIdentity(hostFileId* id, hostError* err);
int hostSysFileStamp(hostFile* file, hostStamp* stamp, hostError* err);
int hostSysPathStamp(const char* path, hostStamp* stamp, hostError* err);
// to is a file that hostSysTreeCreate made.
int hostSysFileClone(hostFile* from, hostFile* to, hostError* err);

hostDir* hostSysDirOpen(const char* pattern, hostError* err);
int hostSysDirRead(hostDir* dir, hostError* err, hostDirEntry* entry);
hostDirStatus hostSysDirLastStatus(const hostDir* dir);
void hostSysDirClose(hostDir* dir, hostError* err);
int hostSysDirMake(const char* path, hostError* err);

// The value of the variable key (terminated) as hostGetEnv gives it.
int hostSysGetEnv(const char* key, char* buffer, std::size_t size);
// name is neither empty nor holds '='.
int hostSysSetEnv(const char* name, const char* value);
// buffer holds at least one byte.
int hostSysWorkingDirectory(char* buffer, std::size_t size);
// path is neither null nor empty; buffer holds at least one byte.
int hostSysResolvedDirectory(const char* path, char* buffer, std::size_t size);
// name is terminated.
bool hostSysEnvSet(const char* name);
// path is neither null nor empty.
int hostSysChangeDirectory(const char* path, hostError* err);
// buffer holds at least one byte.
void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size);
// oserr is not 0 and buffer holds at least one byte.
int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size);

// The status of a file, for the time zone lookup.  0 with *size (saturated
// at UINT64_MAX) and *regular filled; negative when the path does not exist
// or its status cannot be read.
int hostSysFileStatus(const char* path, std::uint64_t* size, bool* regular);
// The directory of the running program, without a trailing separator, into
// buffer (size bytes).  Its length, or -1 when it is unknown or too long.
int hostSysProgramDirectory(char* buffer, std::size_t size);
// Line index of the system description; see hostSysInfoLine.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size);
// The processors this process may run on, at least 1.
int hostSysProcessorCount();

// How the platform words the records of the failures that the portable code
// finds itself: its error numbers for their reasons, and the system call a
// service's record names when it refuses an argument (the directory
// enumeration names dirOpen's for a loop and for want of memory too).  Each
// row: the field, the POSIX word, the Win32 word; a platform's file takes
// its column (posix/host_naming_posix.cc, win32/host_naming_win32.cc).
//
// The reasons: an argument the service does not take, no memory left, a
// directory met again below itself.
#define HOST_SYS_REASONS(X)                    \
  X(invalid, EINVAL, ERROR_INVALID_PARAMETER)  \
  X(noMemory, ENOMEM, ERROR_NOT_ENOUGH_MEMORY) \
  X(loop, ELOOP, ERROR_CANT_RESOLVE_FILENAME)

// The calls, one row a service.
#define HOST_SYS_CALLS(X)                                  \
  X(fileOpen, "open", "CreateFileA")                       \
  X(fileRead, "read", "ReadFile")                          \
  X(fileWrite, "write", "WriteFile")                       \
  X(fileCopy, "copy", "copy")                              \
  X(fileSeek, "lseek", "SetFilePointerEx")                 \
  X(fileTell, "lseek", "SetFilePointerEx")                 \
  X(fileSize, "fstat", "GetFileSizeEx")                    \
  X(fileLock, "fcntl", "LockFileEx")                       \
  X(fileClose, "close", "CloseHandle")                     \
  X(fileAccess, "access", "CreateFileA")                   \
  X(fileCreate, "open", "CreateFileA")                     \
  X(fileRename, "rename", "MoveFileExA")                   \
  X(fileRemove, "unlink", "DeleteFileA")                   \
  X(dirOpen, "opendir", "FindFirstFileA")                  \
  X(dirRead, "readdir", "FindNextFileA")                   \
  X(dirClose, "closedir", "FindClose")                     \
  X(dirMake, "mkdir", "CreateDirectoryA")                  \
  X(changeDirectory, "chdir", "SetCurrentDirectoryA")      \
  X(treeOpen, "open", "CreateFileA")                       \
  X(treeEnter, "mkdir", "CreateDirectoryA")                \
  X(treeCreate, "open", "CreateFileA")                     \
  X(treeCommit, "rename", "NtCreateFile")                  \
  X(fileIdentity, "fstat", "GetFileInformationByHandle")   \
  X(pathIdentity, "stat", "CreateFileA")                   \
  X(stdoutIdentity, "fstat", "GetFileInformationByHandle") \
  X(treeSweep, "opendir", "FindFirstFileA")                \
  X(fileGetTime, "fstat", "GetFileTime")                   \
  X(fileSetTime, "futimens", "SetFileTime")                \
  X(pathSetTime, "utimensat", "SetFileTime")               \
  X(pathTime, "stat", "GetFileAttributesEx")               \
  X(fileStamp, "fstat", "GetFileInformationByHandle")      \
  X(pathStamp, "stat", "GetFileInformationByHandle")       \
  X(fileWriteAt, "pwrite", "WriteFile")                    \
  X(fileClone, "ioctl FICLONE", "copy")

struct hostSysNaming {
#define HOST_SYS_REASON_FIELD(reason, posix, win32) int reason##_hostSysNaming;
  HOST_SYS_REASONS(HOST_SYS_REASON_FIELD)
#undef HOST_SYS_REASON_FIELD
#define HOST_SYS_CALL_FIELD(call, posix, win32) const char* call##_hostSysNaming;
  HOST_SYS_CALLS(HOST_SYS_CALL_FIELD)
#undef HOST_SYS_CALL_FIELD
};

extern const hostSysNaming hostSysNames;

// --- Portable, for the host's own files ----------------------------------

// The read-and-write copy of hostFileCopy, portable, through read and
// write as given: the platform's primitives, or the services themselves.
using hostReadFunction = int (*)(hostFile*, void*, std::size_t, hostError*);
using hostWriteFunction = int (*)(hostFile*, const void*, std::size_t, hostError*);
std::int64_t hostCopyByReading(hostFile* from, hostFile* to, std::size_t count,
                               hostReadFunction read, hostWriteFunction write, hostError* err);

// Whether c separates a path's parts: the backslash, and '/' as well.
constexpr bool hostIsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The part of path in front of the separator at separator (npos: none)
// into buffer (size bytes), terminated: its length, or -1 when there is no
// separator or no room (host_text.cc).
int hostDirectoryPart(std::string_view path, std::size_t separator, char* buffer, std::size_t size);

// An operating-system error number and its symbolic name.
struct hostOsErrorName {
  std::uint32_t number_hostOsErrorName;
  const char* name_hostOsErrorName;
};

// The name of oserr in names, or for a number names lacks unknownPrefix and
// its decimal digits, into buffer (size bytes, at least 1), cut to fit
// (host_text.cc).  Where two names share a number the first one listed wins.
void hostCopyOsErrorName(std::span<const hostOsErrorName> names, std::string_view unknownPrefix,
                         std::uint32_t oserr, char* buffer, std::size_t size);

// hostGetEnv without the test seam (host_services.cc), for the host's own
// services that read the environment (the time zone lookup, the product
// home): the seam counts those services, not the reads they make.
int hostEnvLookup(const char* name, std::size_t nameLength, char* buffer, std::size_t size);
