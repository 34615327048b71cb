// The platform primitives behind the host services.
//
// host_services.cc calls these after the test seam has had its say; the
// platform files (host_*_posix.cc, or host_*_win32.cc on Windows) implement
// all of them with the same contracts as the services of the same name in host.h.
// Nothing outside src/host includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

hostFile* hostSysFileOpen(const char* path, int mode, hostError* err);
int hostSysFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err);
int hostSysFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err);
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

hostDir* hostSysDirOpen(const char* pattern, hostError* err);
int hostSysDirRead(hostDir* dir, hostError* err, hostDirEntry* entry);
void hostSysDirClose(hostDir* dir, hostError* err);
int hostSysDirMake(const char* path, hostError* err);

int hostSysGetEnv(const char* name, std::size_t nameLength, char* buffer, std::size_t size);
int hostSysSetEnv(const char* name, const char* value);
bool hostSysEnvSet(const char* name);
void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size);
int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size);

// The read-and-write copy of hostFileCopy, portable, through read and
// write as given: the platform's primitives, or the services themselves.
using hostReadFunction = int (*)(hostFile*, void*, std::size_t, hostError*);
using hostWriteFunction = int (*)(hostFile*, const void*, std::size_t, hostError*);
std::int64_t hostCopyByReading(hostFile* from, hostFile* to, std::size_t count,
                               hostReadFunction read, hostWriteFunction write, hostError* err);

// The status of a file, for the time zone lookup.  0 with *size (saturated
// at UINT64_MAX) and *regular filled; negative when the path does not exist
// or its status cannot be read.
int hostSysFileStatus(const char* path, std::uint64_t* size, bool* regular);
// The directory of the running program, without a trailing separator, into
// buffer (size bytes).  Its length, or -1 when it is unknown or too long.
int hostSysProgramDirectory(char* buffer, std::size_t size);
// Line index of the system description; see hostSysInfoLine.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size);
