// How a mode ends after a failure it cannot survive, and the printing of a
// failure that a program reports and goes on after.
#pragma once

#include "diagnostics/failure.h"
#include "diagnostics/messages.h"

// The status of a build mode that failed.
inline constexpr int RESCAT_FATAL_STATUS = 1;

// Prints failure: its message on the sink's message stream, then its
// record's message lines on the same stream, then its hint lines on the
// sink's log stream.  A message marked twice goes to standard output, which
// is flushed, then to standard error, whatever the sink says.
void rescatPrintFailure(const rescatFailure& failure, const rescatSink& sink);

// The same with stream (HOST_STDOUT or HOST_STDERR) for the messages and
// standard error for the hints.
void rescatPrintFailure(const rescatFailure& failure, int stream);

// rescatPrintFailure, then RESCAT_FATAL_STATUS, the status the mode returns
// for main to end the process with.
[[nodiscard]] int rescatFailureStatus(const rescatFailure& failure, const rescatSink& sink);
[[nodiscard]] int rescatFailureStatus(const rescatFailure& failure, int stream);
