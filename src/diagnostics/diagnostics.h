// Turns a failed host call's error record into message lines.
#pragma once

#include <cstddef>

#include "host/host_error.h"

inline constexpr std::size_t RESCAT_ERROR_TEXT = 512;

// Writes the message lines of err into buffer (RESCAT_ERROR_TEXT bytes) as one
// terminated text, cut at the first line that does not fit.
void rescatFormatError(const hostError* err, char* buffer);

// Formats err and prints the lines on stream (HOST_STDOUT or HOST_STDERR) as
// plain text.
void rescatPrintError(const hostError* err, int stream);
