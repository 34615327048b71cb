// Only POSIX names here; the portable checks that use them are in
// host_services.cc and host_dir.cc.
//
// The POSIX wording of the failures that the portable code finds itself:
// errno values, and the call each service makes.
#include <cerrno>

#include "host/host_sys.h"

const hostSysNaming hostSysNames = {
    .invalid_hostSysNaming = EINVAL,
    .noMemory_hostSysNaming = ENOMEM,
    .loop_hostSysNaming = ELOOP,
    .fileOpen_hostSysNaming = "open",
    .fileRead_hostSysNaming = "read",
    .fileWrite_hostSysNaming = "write",
    .fileCopy_hostSysNaming = "copy",
    .fileSeek_hostSysNaming = "lseek",
    .fileTell_hostSysNaming = "lseek",
    .fileSize_hostSysNaming = "fstat",
    .fileLock_hostSysNaming = "fcntl",
    .fileClose_hostSysNaming = "close",
    .fileAccess_hostSysNaming = "access",
    .fileCreate_hostSysNaming = "open",
    .fileRename_hostSysNaming = "rename",
    .fileRemove_hostSysNaming = "unlink",
    .dirOpen_hostSysNaming = "opendir",
    .dirRead_hostSysNaming = "readdir",
    .dirClose_hostSysNaming = "closedir",
    .dirMake_hostSysNaming = "mkdir",
};
