// What the host says differently on each platform, or on each machine, for
// tests that compare the tool's message lines.
#pragma once

#include <algorithm>
#include <string>

// The short name of error number 2 (ENOENT; ERROR_FILE_NOT_FOUND on
// Windows) as the diagnostics print it: 9 characters at most.
#ifdef _WIN32
inline const std::string RESCAT_NO_SUCH_FILE = "ERROR_FIL";
#else
inline const std::string RESCAT_NO_SUCH_FILE = "ENOENT";
#endif

// A path that the host built with '\\' as the hints show it, as the
// system reads it: '/' for every '\\' on POSIX, as it stands on Windows.
inline std::string rescatSystemPath(std::string path) {
#ifndef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

// The report's lines on this machine up to the underline of its time zone
// heading: the banner, the version, and the system lines it prints (all
// but the node name and the product home).
std::string rescatReportHead();
