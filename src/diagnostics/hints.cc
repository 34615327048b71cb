#include "diagnostics/hints.h"
#include "host/host_console.h"
#include "host/host_printf.h"

#include <cstdarg>
#include <cstdio>

namespace {

// How much of a text a message shows.
constexpr std::size_t shownBytes = 64;

void printTo(int stream, const char* format, ...) HOST_PRINTF_LIKE(2, 3);
void printTo(int stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  hostVPrintf(stream, format, args);
  va_end(args);
}

// The line in one write, so that lines of parallel builds stay whole.
void line(int stream, const char* prefix, const char* format, std::va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  // What the line explains comes first in a log that takes both streams.
  hostFlush(HOST_STDOUT);
  printTo(stream, "%s%s\n", prefix, text);
}

}  // namespace

void rescatHintOn(const rescatSink& sink, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  line(sink.log_rescatSink, "rescat: hint: ", format, args);
  va_end(args);
}

void rescatWarningOn(const rescatSink& sink, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  line(sink.log_rescatSink, "rescat: warning: ", format, args);
  va_end(args);
}

void rescatHint(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  line(HOST_STDERR, "rescat: hint: ", format, args);
  va_end(args);
}

void rescatWarning(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  line(HOST_STDERR, "rescat: warning: ", format, args);
  va_end(args);
}

void rescatShowText(std::string_view text, char* shown) {
  char* end = shown;
  const std::size_t count = text.size() < shownBytes ? text.size() : shownBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      *end++ = '\\';
      *end++ = static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(end, 5, "\\x%02x", c);
      end += 4;
    } else {
      *end++ = static_cast<char>(c);
    }
  }
  if (text.size() > shownBytes) {
    *end++ = '.';
    *end++ = '.';
    *end++ = '.';
  }
  *end = '\0';
}
