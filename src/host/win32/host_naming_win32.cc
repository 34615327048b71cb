// Only Win32 words here: host_sys.h lists them, beside the POSIX ones.
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

// The Win32 column of each row.
#define HOST_SYS_WIN32(field, posix, win32) .field##_hostSysNaming = win32,
const hostSysNaming hostSysNames = {
    HOST_SYS_REASONS(HOST_SYS_WIN32)  // the reasons' numbers
    HOST_SYS_CALLS(HOST_SYS_WIN32)    // the calls
};
