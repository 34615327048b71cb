// Only Win32 names here; the portable checks that use them are in
// host_services.cc and host_dir.cc.
//
// The Windows wording of the failures that the portable code finds itself:
// GetLastError values, and the Win32 call each service makes.
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

const hostSysNaming hostSysNames = {
    .invalid_hostSysNaming = ERROR_INVALID_PARAMETER,
    .noMemory_hostSysNaming = ERROR_NOT_ENOUGH_MEMORY,
    .loop_hostSysNaming = ERROR_CANT_RESOLVE_FILENAME,
    .fileOpen_hostSysNaming = "CreateFileA",
    .fileRead_hostSysNaming = "ReadFile",
    .fileWrite_hostSysNaming = "WriteFile",
    .fileCopy_hostSysNaming = "copy",
    .fileSeek_hostSysNaming = "SetFilePointerEx",
    .fileTell_hostSysNaming = "SetFilePointerEx",
    .fileSize_hostSysNaming = "GetFileSizeEx",
    .fileLock_hostSysNaming = "LockFileEx",
    .fileClose_hostSysNaming = "CloseHandle",
    .fileAccess_hostSysNaming = "CreateFileA",
    .fileCreate_hostSysNaming = "CreateFileA",
    .fileRename_hostSysNaming = "MoveFileExA",
    .fileRemove_hostSysNaming = "DeleteFileA",
    .dirOpen_hostSysNaming = "FindFirstFileA",
    .dirRead_hostSysNaming = "FindNextFileA",
    .dirClose_hostSysNaming = "FindClose",
    .dirMake_hostSysNaming = "CreateDirectoryA",
};
