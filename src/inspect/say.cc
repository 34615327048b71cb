/*
 * Each reporting function here ends in sayLine, which flushes standard output, then writes the
 * program's name and the formatted message to standard error.
 */
#include "inspect/say.h"

#include <cstdarg>

#include "diagnostics/diagnostics.h"
#include "diagnostics/messages.h"
#include "host/host_console.h"
#include "host/host_error.h"

namespace {

void sayLine(const char* format, std::va_list args) {
  // What standard output holds goes first, so that the two streams keep
  // their order when they go to one file.
  hostFlush(HOST_STDOUT);
  rescatMessage(HOST_STDERR, "%s: ", RESCAT_INSPECT_PROGRAM);
  hostVPrintf(HOST_STDERR, format, args);
}

}  // namespace

void rescatInspectSay(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  sayLine(format, args);
  va_end(args);
}

void rescatInspectSayFailure(const hostError* err, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  sayLine(format, args);
  va_end(args);
  // With a null err or a zero code, the message line stands alone.
  if (err != nullptr && err->code_hostError != 0) {
    rescatPrintError(err, HOST_STDERR);
  }
}

void rescatInspectSayReadFailure(const char* path, const rescatImage& image) {
  // Tested first, and returns, so a file that ended early gets its own sentence without the error
  // record's lines.
  if (image.cut_rescatImage) {
    rescatInspectSay("cannot read %s: the file ends before the bytes it had when it was opened\n",
                     path);
    return;
  }
  rescatInspectSayFailure(&image.error_rescatImage, "cannot read %s\n", path);
}

void rescatInspectSayFinding(const char* path, const rescatImageFinding& finding) {
  char text[512];
  rescatFormatFinding(finding, text, sizeof text);
  // The finding's text goes in as an argument, not as the format, so a percent sign in it prints
  // unchanged.
  rescatInspectSay("%s: %s\n", path, text);
}
