// Console output and process exit.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/host_capture.h"
#include "host/host_seam.h"

namespace {

// Where standard output goes instead, when it is taken (host_capture.h).
std::string* captured = nullptr;

// Appends the formatted text to the capture; its length, or negative.
int captureFormatted(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  if (length > 0) {
    const std::size_t at = captured->size();
    captured->resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(captured->data() + at, static_cast<std::size_t>(length) + 1, format, again);
    captured->resize(at + static_cast<std::size_t>(length));
  }
  va_end(again);
  return length;
}

}  // namespace

void hostCaptureStdout(std::string* into) {
  captured = into;
}

int hostPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int written =
      captured != nullptr ? captureFormatted(format, args) : std::vfprintf(stdout, format, args);
  va_end(args);
  return written;
}

namespace {

std::FILE* streamOf(int stream) {
  return stream == HOST_STDERR ? stderr : stdout;
}

}  // namespace

int hostVPrintf(int stream, const char* format, std::va_list args) {
  if (stream != HOST_STDERR && captured != nullptr) {
    return captureFormatted(format, args);
  }
  return std::vfprintf(streamOf(stream), format, args);
}

int hostWrite(int stream, const void* bytes, std::size_t count) {
  if (stream != HOST_STDERR && captured != nullptr) {
    captured->append(static_cast<const char*>(bytes), count);
    return static_cast<int>(count);
  }
  return std::fwrite(bytes, 1, count, streamOf(stream)) == count ? static_cast<int>(count) : -1;
}

int hostFlush(int stream) {
  if (stream != HOST_STDERR && captured != nullptr) {
    return 0;
  }
  return std::fflush(streamOf(stream)) == 0 ? 0 : -1;
}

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
  if (hostSeamInstalled() != nullptr) {
    throw hostExitRequest{status};
  }
  std::exit(status);
}
