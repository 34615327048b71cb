// Only POSIX calls here; the lines' portable part is in host_sys_line.h.
//
// The system description on POSIX systems: uname() and the product home.
//
// Generic POSIX code only.
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/host_sys.h"
#include "host/host_sys_line.h"

// Lines 0 to 4 from uname(), line 5 the product home.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size) {
  return hostSysInfoLineOf(index, buffer, size, [](hostSysLine& line, int field) {
    struct utsname names {};
    if (uname(&names) != 0) {
      hostSysLineAdd(line, "unknown");
      return;
    }
    const std::array<const char*, 5> fields = {names.sysname, names.release, names.version,
                                               names.machine, names.nodename};
    hostSysLineAdd(line, fields[static_cast<std::size_t>(field)]);
  });
}
