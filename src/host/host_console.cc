// Console output and process exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "host/host_console.h"
#include "host/host_exit.h"
#include "host/host_seam.h"
#include "host/host_text.h"

int hostPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int written = std::vfprintf(stdout, format, args);
  va_end(args);
  return written;
}

namespace {

// Any value but HOST_STDERR selects stdout; an unknown stream number is not refused.
std::FILE* streamOf(int stream) {
  return stream == HOST_STDERR ? stderr : stdout;
}

}  // namespace

int hostVPrintf(int stream, const char* format, std::va_list args) {
  return std::vfprintf(streamOf(stream), format, args);
}

// A partial write is a failure: 7 of 10 bytes taken gives -1, not 7.
int hostWrite(int stream, const void* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, streamOf(stream)) == count ? static_cast<int>(count) : -1;
}

int hostFlush(int stream) {
  // A write that failed before (a full buffer handed on while printing) may
  // leave nothing to flush: the stream's error flag still tells.
  std::FILE* file = streamOf(stream);
  return std::fflush(file) == 0 && std::ferror(file) == 0 ? 0 : -1;
}

// Returns the length the whole text needs, so a result of size or more means a cut: 10 characters
// into size 8 store 7 and the terminator, and return 10.
int hostFormat(char* buffer, std::size_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return length;
}

void hostExit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}
