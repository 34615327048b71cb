// The stream that a run's messages go to.
//
// The messages of the build modes (errors, the error record's lines) go to
// standard output unless a mode sends them to standard error, as a mode whose
// standard output is its product must.  The listing and the reports are not
// messages: they go to standard output whatever this says.
#pragma once

#include "host/host.h"

// Sends the messages from now on to HOST_STDOUT (the default) or HOST_STDERR.
void rescatSetMessageStream(int stream);

// The stream the messages go to now.
int rescatMessageStream();

// printf to the message stream.  The number of bytes written, negative on
// failure.
int rescatMessage(const char* format, ...) HOST_PRINTF_LIKE(1, 2);
