#include "diagnostics/fatal.h"

#include <cstdarg>

#include "diagnostics/diagnostics.h"
#include "diagnostics/messages.h"

namespace {

int fatalStatus = RESCAT_FATAL_STATUS;

}  // namespace

void rescatSetFatalStatus(int status) {
  fatalStatus = status;
}

void rescatFatal(const hostError* err, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  hostVPrintf(rescatMessageStream(), format, args);
  va_end(args);
  if (err != nullptr) {
    rescatPrintError(err);
  }
  hostExit(fatalStatus);
}

void rescatFatalTwice(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  hostVPrintf(HOST_STDOUT, format, args);
  // The log's copy is complete before the second one starts.
  hostFlush(HOST_STDOUT);
  hostVPrintf(HOST_STDERR, format, again);
  va_end(again);
  va_end(args);
  hostExit(fatalStatus);
}
