// What the host says differently on each platform, for tests that compare
// the tool's message lines.
#pragma once

#include <string>

// The short name of error number 2 (ENOENT; ERROR_FILE_NOT_FOUND on
// Windows) as the diagnostics print it: 9 characters at most.
#ifdef _WIN32
inline const std::string RESCAT_NO_SUCH_FILE = "ERROR_FIL";
#else
inline const std::string RESCAT_NO_SUCH_FILE = "ENOENT";
#endif
