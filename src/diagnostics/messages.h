// Printing a run's messages on the stream its mode chose.
//
// The messages of the build modes (errors, the error record's lines) go to
// standard output, except where a mode's standard output is its product (the
// generated source of -c, the reports of rescat-inspect): there they go to
// standard error.  The mode says which, and hands the sink down.
#pragma once

#include "host/host_console.h"
#include "host/host_printf.h"

// Where a run's output goes, as its mode chose it: the mode hands the sink
// down to every layer that prints, so that none of them picks a stream.
struct rescatSink {
  int messages_rescatSink = HOST_STDOUT;  // messages, error records, the store's lines
  int log_rescatSink = HOST_STDERR;       // hints and warnings for the build log
};

// printf to stream (HOST_STDOUT or HOST_STDERR).  The number of bytes
// written, negative on failure.
int rescatMessage(int stream, const char* format, ...) HOST_PRINTF_LIKE(2, 3);
