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

namespace {

// Gathers one line into the caller's buffer: as much as fits, terminated
// only when the whole line fits, while counting the whole line's length.
struct hostSysLine {
  char* buffer_hostSysLine;
  std::size_t size_hostSysLine;
  std::size_t length_hostSysLine = 0;
};

void lineAdd(hostSysLine& line, std::string_view text) {
  if (line.buffer_hostSysLine != nullptr && line.length_hostSysLine < line.size_hostSysLine) {
    const std::size_t room = line.size_hostSysLine - line.length_hostSysLine;
    std::memcpy(line.buffer_hostSysLine + line.length_hostSysLine, text.data(),
                std::min(room, text.size()));
  }
  line.length_hostSysLine += text.size();
}

int lineEnd(hostSysLine& line) {
  if (line.buffer_hostSysLine != nullptr && line.length_hostSysLine < line.size_hostSysLine) {
    line.buffer_hostSysLine[line.length_hostSysLine] = '\0';
  }
  return static_cast<int>(line.length_hostSysLine);
}

// The product-home line: the value the time zone lookup would use, or why
// there is none.
void addHome(hostSysLine& line) {
  std::array<char, HOST_PATH_PART> home;
  const int length = hostSysGetEnv("ZENTRA_HOME", 11, home.data(), home.size());
  if (length > 0) {
    lineAdd(line, std::string_view(home.data(), static_cast<std::size_t>(length)));
  } else if (length == 0) {
    lineAdd(line, "(not set: Roamer mode)");
  } else {
    lineAdd(line, "(longer than 254 bytes)");
  }
}

}  // namespace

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
  lineAdd(line, labels[static_cast<std::size_t>(index)]);
  if (index == 5) {
    addHome(line);
  } else {
    struct utsname names {};
    if (uname(&names) != 0) {
      lineAdd(line, "unknown");
    } else {
      const std::array<const char*, 5> fields = {names.sysname, names.release, names.version,
                                                 names.machine, names.nodename};
      lineAdd(line, fields[static_cast<std::size_t>(index)]);
    }
  }
  lineAdd(line, "\n");
  return lineEnd(line);
}
