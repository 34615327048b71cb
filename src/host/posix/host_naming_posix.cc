// Only POSIX words here: host_sys.h lists them, beside the Win32 ones.
#include <cerrno>

#include "host/host_sys.h"

// The POSIX column of each row.
#define HOST_SYS_POSIX(field, posix, win32) .field##_hostSysNaming = posix,
const hostSysNaming hostSysNames = {
    HOST_SYS_REASONS(HOST_SYS_POSIX)  // the reasons' numbers
    HOST_SYS_CALLS(HOST_SYS_POSIX)    // the calls
};
