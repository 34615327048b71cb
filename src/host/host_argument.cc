// Path arguments: the names a user gives on a command line or in the
// environment, which reach the system as they stand.
#include "host/host_argument.h"

#include <algorithm>

const char* hostPathArgumentRefusal(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    return "is empty";
  }
#ifndef _WIN32
  // The file services read '\\' as '/', as the names of the walk need; a
  // path of the system's own with a '\\' in it would reach another file.
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '\\') {
      return "holds a backslash, which rescat would read as a separator";
    }
  }
#endif
  return nullptr;
}

std::string hostSystemSpelling(const char* path) {
  std::string spelled(path != nullptr ? path : "");
#ifndef _WIN32
  std::replace(spelled.begin(), spelled.end(), '\\', '/');
#endif
  return spelled;
}
