// A step of the tool that reports a failure as a value, ended as a mode ends
// it: the failure printed on stream and the run over (rescatFatal).
#pragma once

#include "diagnostics/fatal.h"
#include "host/host_console.h"

inline void rescatOrExit(bool ok, const rescatFailure& failure, int stream = HOST_STDOUT) {
  if (!ok) {
    rescatFatal(failure, stream);
  }
}
