// The paths that a command line or the environment names.
#pragma once

#include <string>

// Why path, named on a command line or in the environment, is refused as a
// file or directory name ("is empty", or on POSIX "holds a backslash": the
// host reads '\\' as a separator in the names the walk builds, and a path
// of the system's own that holds one would be taken for another file), or
// null when it is taken as it stands.
const char* hostPathArgumentRefusal(const char* path);

// path as the system reads it, for a message whose reader is to find the
// file: on POSIX every '\\' as '/', as the file services hand it to the
// system; on Windows as it stands.
std::string hostSystemSpelling(const char* path);
