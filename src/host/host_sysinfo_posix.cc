// The system description on POSIX systems: uname() and the product home.
//
// Generic POSIX code only.
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_sys.h"
#include "host/host_sys_line.h"

// Lines 0 to 5: operating system, release, version, machine, node name and
// product home; 0 for any other index.  The node-name and product-home
// lines begin with "Node name" and "ZENTRA_HOME", the keywords the report
// leaves out by.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size) {
  static constexpr std::array<std::string_view, 6> labels = {
      "Operating system: ", "Release: ", "Version: ", "Machine: ", "Node name: ", "ZENTRA_HOME: ",
  };
  if (index < 0 || static_cast<std::size_t>(index) >= labels.size()) {
    return 0;
  }
  hostSysLine line{buffer, size};
  hostSysLineAdd(line, labels[static_cast<std::size_t>(index)]);
  if (index == 5) {
    hostSysLineAddHome(line);
  } else {
    struct utsname names {};
    if (uname(&names) != 0) {
      hostSysLineAdd(line, "unknown");
    } else {
      const std::array<const char*, 5> fields = {names.sysname, names.release, names.version,
                                                 names.machine, names.nodename};
      hostSysLineAdd(line, fields[static_cast<std::size_t>(index)]);
    }
  }
  hostSysLineAdd(line, "\n");
  return hostSysLineEnd(line);
}
