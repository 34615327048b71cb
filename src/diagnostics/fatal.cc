#include "diagnostics/fatal.h"

#include <cstdarg>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "diagnostics/hints.h"
#include "diagnostics/messages.h"

namespace {

int fatalStatus = RESCAT_FATAL_STATUS;

// Each line of hint as a hint line of its own.
void hintLines(const char* hint) {
  for (std::string_view rest = hint; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rescatHint("%.*s", static_cast<int>(line.size()), line.data());
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

[[noreturn]] void fatal(const hostError* err, const char* hint, const char* format,
                        std::va_list args) {
  hostVPrintf(rescatMessageStream(), format, args);
  if (err != nullptr) {
    rescatPrintError(err);
  }
  if (hint != nullptr) {
    hintLines(hint);
  }
  hostExit(fatalStatus);
}

}  // namespace

void rescatSetFatalStatus(int status) {
  fatalStatus = status;
}

void rescatFatal(const hostError* err, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  fatal(err, nullptr, format, args);
}

void rescatFatalHinted(const hostError* err, const char* hint, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  fatal(err, hint, format, args);
}

void rescatFatalTwice(const char* hint, const char* format, ...) {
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
  if (hint != nullptr) {
    hintLines(hint);
  }
  hostExit(fatalStatus);
}
