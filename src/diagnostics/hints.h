// Hints and warnings for the person who reads the build log.
//
// Both go to the log stream of the sink a mode hands down (standard error in
// every mode), one line each, after whatever message they
// explain: a hint says what went wrong in the user's terms and what to do; a
// warning says that something was probably not meant, and leaves the status
// as it is.  Each line begins with "rescat: hint: " or "rescat: warning: ",
// so that a build log can be searched for them.
#pragma once

#include <cstddef>
#include <string_view>

#include "diagnostics/messages.h"
#include "host/host_printf.h"

// One hint line on the sink's log stream: the prefix, the text of format, a
// line end.
void rescatHintOn(const rescatSink& sink, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// One warning line on the sink's log stream, as rescatHintOn.
void rescatWarningOn(const rescatSink& sink, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// rescatHintOn and rescatWarningOn with standard error for the log, for a
// room that has no other.
void rescatHint(const char* format, ...) HOST_PRINTF_LIKE(1, 2);
void rescatWarning(const char* format, ...) HOST_PRINTF_LIKE(1, 2);

// The room a text shown by rescatShowText needs: 64 bytes, each escaped to
// at most four, the "..." that marks a cut, and the terminator.
inline constexpr std::size_t RESCAT_SHOWN_TEXT = 64 * 4 + 3 + 1;

// text as a message may show it, into shown (RESCAT_SHOWN_TEXT bytes): a
// byte outside printable ASCII escaped as in C ("\x1b"), a double quote as
// "\"" (messages show such texts between double quotes), and a text of more
// than 64 bytes cut there with "..." after it.  Outside input can neither
// garble a terminal nor fill a log.
void rescatShowText(std::string_view text, char* shown);
