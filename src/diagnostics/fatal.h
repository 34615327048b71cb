// The one way a run ends after a failure it cannot survive, and the printing
// of a failure that a program reports without ending.
#pragma once

#include "diagnostics/failure.h"

// The status of a build mode's fatal exit.
inline constexpr int RESCAT_FATAL_STATUS = 1;

// Prints failure: its message on stream (HOST_STDOUT or HOST_STDERR), then
// its record's message lines on the same stream, then its hint lines.  A
// message marked twice goes to standard output, which is flushed, then to
// standard error, whatever stream says.
void rescatPrintFailure(const rescatFailure& failure, int stream);

// rescatPrintFailure, then the process ends with RESCAT_FATAL_STATUS.  Only
// the modes call it.
[[noreturn]] void rescatFatal(const rescatFailure& failure, int stream);
