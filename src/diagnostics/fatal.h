// The one way a build mode ends after a failure it cannot survive.
#pragma once

#include "host/host.h"

// Prints the message (format and its arguments) on the message stream, then
// the message lines of err when err is not null, and ends the process with
// status 1.
[[noreturn]] void rescatFatal(const hostError* err, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// rescatFatal, with hint lines (rescatHint) after the message and its
// record when hint is not null: one for each line of hint.
[[noreturn]] void rescatFatalHinted(const hostError* err, const char* hint, const char* format, ...)
    HOST_PRINTF_LIKE(3, 4);

// A message for whoever runs the build as well as for its log: on standard
// output, which the build usually sends to a log, then the same text on
// standard error, then the hint lines when hint is not null.  Status 1.
[[noreturn]] void rescatFatalTwice(const char* hint, const char* format, ...)
    HOST_PRINTF_LIKE(2, 3);
