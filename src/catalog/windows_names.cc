#include "catalog/windows_names.h"

#include "host/host_names.h"

const char* rescatUnopenableName(std::string_view name) {
  // "." and ".." are every directory's own entries, which the walk passes
  // over, not names of files.
  if (!HOST_WINDOWS_NAMES || name == "." || name == "..") {
    return nullptr;
  }
  switch (hostWindowsNameOf(name)) {
    case hostWindowsName::badByte:
      return "holds a byte that no Windows file name holds (a name the code page cannot "
             "spell comes out with '?')";
    case hostWindowsName::pointOrSpace:
      return "ends with a point or a space, which Win32 drops";
    case hostWindowsName::device:
      return "is one that Win32 takes for a device";
    case hostWindowsName::fine:
      break;
  }
  return nullptr;
}
