// What rescat-inspect says when something goes wrong: one line on standard
// error that begins with the program's name, and the message lines of a
// failed host call's record behind it.
#pragma once

#include "host/host_error.h"
#include "host/host_printf.h"
#include "image/reader.h"

inline constexpr const char* RESCAT_INSPECT_PROGRAM = "rescat-inspect";

// The exit statuses: 0 success (or "the same"), 1 failure (or "differs"),
// 2 a usage error (or, for check, "could not tell").
inline constexpr int RESCAT_INSPECT_OK = 0;
inline constexpr int RESCAT_INSPECT_FAILED = 1;
inline constexpr int RESCAT_INSPECT_TROUBLE = 2;

// "rescat-inspect: " and the message on standard error; format ends with
// its line end.
void rescatInspectSay(const char* format, ...) HOST_PRINTF_LIKE(1, 2);

// rescatInspectSay, then the message lines of err when it holds a failure.
void rescatInspectSayFailure(const hostError* err, const char* format, ...) HOST_PRINTF_LIKE(2, 3);

// The failed read of image, the library at path: "cannot read <path>" and
// the record's lines, or the file's early end.
void rescatInspectSayReadFailure(const char* path, const rescatImage& image);

// The finding of a check: "<path>: <the finding's text>".
void rescatInspectSayFinding(const char* path, const rescatImageFinding& finding);
