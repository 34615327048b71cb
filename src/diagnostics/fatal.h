// The one way a build mode ends after a failure it cannot survive.
#pragma once

#include "host/host.h"

// Prints the message (format and its arguments) on the message stream, then
// the message lines of err when err is not null, and ends the process with
// status 1.
[[noreturn]] void rescatFatal(const hostError* err, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// A message for whoever runs the build as well as for its log: on standard
// output, which the build usually sends to a log, then the same text on
// standard error.  Status 1.
[[noreturn]] void rescatFatalTwice(const char* format, ...) HOST_PRINTF_LIKE(1, 2);
