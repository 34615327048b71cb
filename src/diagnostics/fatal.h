// The one way a build mode ends after a failure it cannot survive.
#pragma once

#include "host/host.h"

// The status that a fatal exit ends the process with, unless a program
// chooses another for a while (rescatSetFatalStatus).
inline constexpr int RESCAT_FATAL_STATUS = 1;

// Sets the status of the fatal exits from now on: a program whose statuses
// mean something else than the build modes' (a checker's 1 says "differs")
// sets its own around the code it borrows, and puts RESCAT_FATAL_STATUS back.
void rescatSetFatalStatus(int status);

// Prints the message (format and its arguments) on the message stream, then
// the message lines of err when err is not null, and ends the process with
// the fatal status (RESCAT_FATAL_STATUS, 1).
[[noreturn]] void rescatFatal(const hostError* err, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// rescatFatal, with hint lines (rescatHint) after the message and its
// record when hint is not null: one for each line of hint.
[[noreturn]] void rescatFatalHinted(const hostError* err, const char* hint, const char* format, ...)
    HOST_PRINTF_LIKE(3, 4);

// A message for whoever runs the build as well as for its log: on standard
// output, which the build usually sends to a log, then the same text on
// standard error, then the hint lines when hint is not null.  The fatal
// status, as for rescatFatal.
[[noreturn]] void rescatFatalTwice(const char* hint, const char* format, ...)
    HOST_PRINTF_LIKE(2, 3);
