// A step of the tool that reports a failure as a value, given the status a
// mode gives it: the failure printed on stream and RESCAT_FATAL_STATUS.
#pragma once

#include "diagnostics/fatal.h"
#include "host/host_console.h"

// 0 when ok; otherwise rescatFailureStatus(failure, stream).
inline int rescatStepStatus(bool ok, const rescatFailure& failure, int stream = HOST_STDOUT) {
  return ok ? 0 : rescatFailureStatus(failure, stream);
}
