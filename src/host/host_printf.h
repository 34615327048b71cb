// The printf checking of the host's formatting services.  mingw-w64's C++
// runtime gives C99 printf (__USE_MINGW_ANSI_STDIO), whose checking is
// gnu_printf; plain printf would mean the old Microsoft runtime's there.
#pragma once

#if defined(__MINGW32__)
#define HOST_PRINTF_LIKE(string, first) __attribute__((format(gnu_printf, string, first)))
#else
#define HOST_PRINTF_LIKE(string, first) __attribute__((format(printf, string, first)))
#endif
