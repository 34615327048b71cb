#include "diagnostics/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "diagnostics/messages.h"
#include "host/host_error.h"

namespace {

// The message numbers of the four lines.
constexpr int RESCAT_MSG_ERROR = 27300;
constexpr int RESCAT_MSG_OSMESSAGE = 27301;
constexpr int RESCAT_MSG_DETAIL = 27302;
constexpr int RESCAT_MSG_INFO = 27303;

// The free part of the caller's buffer.
struct rescatErrorText {
  char* end_rescatErrorText;
  std::size_t left_rescatErrorText;
};

// Formats one line at the end of text.  False when the line needed all the
// space left or more: it stays cut there and nothing may follow.
__attribute__((format(printf, 2, 3))) bool appendLine(rescatErrorText& text, const char* format,
                                                      ...) {
  std::va_list args;
  va_start(args, format);
  const int length =
      std::vsnprintf(text.end_rescatErrorText, text.left_rescatErrorText, format, args);
  va_end(args);
  if (length < 0 || static_cast<std::size_t>(length) >= text.left_rescatErrorText) {
    return false;
  }
  text.end_rescatErrorText += length;
  text.left_rescatErrorText -= static_cast<std::size_t>(length);
  return true;
}

// Each text is read within its field, so a record whose text lacks its
// terminator cannot make the formatter read past the field.
constexpr int fieldText(std::size_t fieldSize) {
  return static_cast<int>(fieldSize) - 1;
}

}  // namespace

void rescatFormatError(const hostError* err, char* buffer) {
  buffer[0] = '\0';
  rescatErrorText text{buffer, RESCAT_ERROR_TEXT};
  if (err->code_hostError == HOST_ERROR_INTERNAL) {
    if (!appendLine(text, "%s INTERNAL ERROR\n", "RESCAT")) {
      return;
    }
  } else {
    char shortText[10] = {};
    hostOsErrorText(err->oserr_hostError, shortText, sizeof shortText);
    if (!appendLine(text, "ZEN-%5d: %.*s, %.*s\n", RESCAT_MSG_ERROR,
                    fieldText(sizeof err->message_hostError), err->message_hostError,
                    fieldText(sizeof shortText), shortText)) {
      return;
    }
    char longText[80] = {};
    if (hostOsErrorMessage(err->oserr_hostError, longText, sizeof longText) == 1 &&
        !appendLine(text, "ZEN-%5d: %.*s\n", RESCAT_MSG_OSMESSAGE, fieldText(sizeof longText),
                    longText)) {
      return;
    }
  }
  if (!appendLine(text, "ZEN-%5d: %.*s\n", RESCAT_MSG_DETAIL,
                  fieldText(sizeof err->detail_hostError), err->detail_hostError)) {
    return;
  }
  if (err->info_hostError[0] != '\0') {
    appendLine(text, "ZEN-%5d: %.*s\n", RESCAT_MSG_INFO, fieldText(sizeof err->info_hostError),
               err->info_hostError);
  }
}

void rescatPrintError(const hostError* err, int stream) {
  char text[RESCAT_ERROR_TEXT];
  rescatFormatError(err, text);
  rescatMessage(stream, "%s", text);
}
