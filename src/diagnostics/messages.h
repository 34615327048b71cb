// Printing a run's messages on the stream its mode chose.
//
// The messages of the build modes (errors, the error record's lines) go to
// standard output, except where a mode's standard output is its product (the
// generated source of -c, the reports of rescat-inspect): there they go to
// standard error.  The mode says which, and hands the stream down.
#pragma once

#include "host/host_printf.h"

// printf to stream (HOST_STDOUT or HOST_STDERR).  The number of bytes
// written, negative on failure.
int rescatMessage(int stream, const char* format, ...) HOST_PRINTF_LIKE(2, 3);
