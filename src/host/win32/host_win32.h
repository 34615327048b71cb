// Only Win32 helpers here; the portable ones are in host_record.h and host_sys.h.
//
// Helpers shared by the Windows host files: the record of a failed Win32
// call, and paths for the wide calls.  Paths go to the system as the caller
// spelled them (the backslash is the native separator and the system takes
// '/' as well) up to the plain form's limit, in the \\?\ form past it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// "An operation is not supported on a directory."  Older headers lack it.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif

#include <string>
#include <string_view>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_record.h"

// text (the ANSI code page, as the A calls read it) in the system's wide
// characters, and back.
std::wstring hostWin32Wide(std::string_view text);
std::string hostWin32Narrow(std::wstring_view text);
// path as the wide calls take it: as it stands when it is short, else in
// the \\?\ form (\\?\UNC\ for \\server\share), absolute, so that a
// path past MAX_PATH is served too (host_path_win32.cc).
std::wstring hostWin32Path(std::string_view path);

// A failed Win32 call: GetLastError tells why.
inline void hostFailWin32(hostError* err, std::string_view message, std::string_view detail,
                          std::string_view info) {
  hostFail(err, HOST_ERROR_SYSTEM, message, detail, info, static_cast<int>(GetLastError()));
}

// A failure for a reason of the host's own, given as a Win32 error number.
inline void hostFailCode(hostError* err, std::string_view message, std::string_view detail,
                         std::string_view info, DWORD code) {
  hostFail(err, HOST_ERROR_SYSTEM, message, detail, info, static_cast<int>(code));
}

// A file of the host for the open handle, named path in records, when it is
// a disk file; otherwise the handle is closed (null, the record filled).
struct hostFile;
hostFile* hostSysFileAdopt(HANDLE handle, const char* path, hostError* err);
