#include "diagnostics/failure.h"
#include "host/host_error.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Measures first, then prints into a string of exactly that size. The first pass uses up args, so
// the second needs its own copy. Callers need a nonempty result, since rescatFailed takes an empty
// message as no failure.
std::string formatted(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

void fill(rescatFailure* failure, const hostError* err, const char* hint, bool twice,
          const char* format, std::va_list args) {
  failure->message_rescatFailure = formatted(format, args);
  failure->recorded_rescatFailure = err != nullptr;
  if (err != nullptr) {
    // Without err an earlier record stays in place, so readers must test the flag first.
    failure->record_rescatFailure = *err;
  }
  failure->hint_rescatFailure = hint != nullptr ? hint : "";
  failure->twice_rescatFailure = twice;
}

}  // namespace

bool rescatFail(rescatFailure* failure, const hostError* err, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  fill(failure, err, nullptr, false, format, args);
  va_end(args);
  return false;
}

bool rescatFailHinted(rescatFailure* failure, const hostError* err, const char* hint,
                      const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  fill(failure, err, hint, false, format, args);
  va_end(args);
  return false;
}

bool rescatFailTwice(rescatFailure* failure, const char* hint, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  fill(failure, nullptr, hint, true, format, args);
  va_end(args);
  return false;
}
