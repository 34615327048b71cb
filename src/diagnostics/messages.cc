#include "diagnostics/messages.h"

#include <cstdarg>

namespace {

// One run, one mode: the stream is set once, by the mode that needs it.
int messageStream = HOST_STDOUT;

}  // namespace

void rescatSetMessageStream(int stream) {
  messageStream = stream;
}

int rescatMessageStream() {
  return messageStream;
}

int rescatMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int written = hostVPrintf(messageStream, format, args);
  va_end(args);
  return written;
}
