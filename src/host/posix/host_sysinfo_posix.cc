// Only POSIX calls here; the lines' portable part is in host_sys_line.h.
//
// The system description on POSIX systems: uname() and the product home.
//
// Generic POSIX code only.
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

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

int hostSysProcessorCount() {
#if defined(__linux__)
  // The processors the process may run on (taskset, a container's cpuset),
  // not every processor the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return count;
    }
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min<long>(online, 1024)) : 1;
}
