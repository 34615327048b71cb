// What stopped a step, as a value: the code below the modes returns it, and
// only a mode decides whether it ends the run and with which status.
#pragma once

#include <string>

#include "host/host_error.h"
#include "host/host_printf.h"

// A failure that a mode prints before it ends the run (diagnostics/fatal.h):
// the message, the error record of the host call that failed when there was
// one, then the hint lines.  A message marked twice is one of the two long
// messages that go to standard output and then, unchanged, to standard error.
struct rescatFailure {
  std::string message_rescatFailure;  // "Error: ..." with its line end; empty: nothing failed
  bool recorded_rescatFailure = false;
  hostError record_rescatFailure{};  // meaningful when recorded
  std::string hint_rescatFailure;    // the hint lines' texts, one per line; empty for none
  bool twice_rescatFailure = false;
};

// Fills failure with the message (format and its arguments) and a copy of
// err when err is not null.  Returns false, so that a step can end with
// `return rescatFail(...)`.
bool rescatFail(rescatFailure* failure, const hostError* err, const char* format, ...)
    HOST_PRINTF_LIKE(3, 4);

// rescatFail, with hint lines after the message and its record when hint
// is not null: one for each line of hint.
bool rescatFailHinted(rescatFailure* failure, const hostError* err, const char* hint,
                      const char* format, ...) HOST_PRINTF_LIKE(4, 5);

// A message for whoever runs the build as well as for its log: on standard
// output, then the same text on standard error, then the hint lines.
bool rescatFailTwice(rescatFailure* failure, const char* hint, const char* format, ...)
    HOST_PRINTF_LIKE(3, 4);
