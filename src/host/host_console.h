// The console: formatted and raw output on standard output and standard
// error, in the order it was written.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "host/host_printf.h"

// printf to standard output.  Returns the number of bytes written, negative
// on failure.
int hostPrintf(const char* format, ...) HOST_PRINTF_LIKE(1, 2);

// The two console streams, for the services that take one.
inline constexpr int HOST_STDOUT = 1;
inline constexpr int HOST_STDERR = 2;

// vprintf to standard output (HOST_STDOUT) or standard error (HOST_STDERR).
// Returns the number of bytes written, negative on failure.
int hostVPrintf(int stream, const char* format, std::va_list args);

// Hands what the stream holds to the system.  0 when everything written to
// the stream so far reached the system; negative when this or an earlier
// write failed.
int hostFlush(int stream);

// Writes count bytes (fewer than 2 GiB) as they are to standard output
// (HOST_STDOUT) or standard error (HOST_STDERR), after what hostPrintf and
// hostVPrintf wrote before.  count, or negative on failure.
int hostWrite(int stream, const void* bytes, std::size_t count);
