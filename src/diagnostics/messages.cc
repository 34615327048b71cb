#include "diagnostics/messages.h"
#include "host/host_console.h"

#include <cstdarg>

int rescatMessage(int stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int written = hostVPrintf(stream, format, args);
  va_end(args);
  return written;
}
