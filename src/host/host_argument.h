// The paths that a command line or the environment names.
#pragma once

// Why path, named on a command line or in the environment, is refused as a
// file or directory name ("is empty", or on POSIX "holds a backslash": the
// host reads '\\' as a separator in the names the walk builds, and a path
// of the system's own that holds one would be taken for another file), or
// null when it is taken as it stands.
const char* hostPathArgumentRefusal(const char* path);
