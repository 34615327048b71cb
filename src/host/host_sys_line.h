// The lines of the system description as both platforms build them: into
// the caller's buffer, as much as fits, terminated only when the whole line
// fits, while the whole line's length is counted.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/host_sys.h"
#include "host/host_text.h"

struct hostSysLine {
  char* buffer_hostSysLine;
  std::size_t size_hostSysLine;
  std::size_t length_hostSysLine = 0;
};

// Appends text; the bytes that do not fit are counted, not stored.
inline void hostSysLineAdd(hostSysLine& line, std::string_view text) {
  if (line.buffer_hostSysLine != nullptr && line.length_hostSysLine < line.size_hostSysLine) {
    const std::size_t room = line.size_hostSysLine - line.length_hostSysLine;
    std::memcpy(line.buffer_hostSysLine + line.length_hostSysLine, text.data(),
                std::min(room, text.size()));
  }
  line.length_hostSysLine += text.size();
}

// Terminates the line when it fits; its whole length.
inline int hostSysLineEnd(hostSysLine& line) {
  if (line.buffer_hostSysLine != nullptr && line.length_hostSysLine < line.size_hostSysLine) {
    line.buffer_hostSysLine[line.length_hostSysLine] = '\0';
  }
  return static_cast<int>(line.length_hostSysLine);
}

// The product-home line: the value the time zone lookup would use, or why
// there is none.
inline void hostSysLineAddHome(hostSysLine& line) {
  std::array<char, HOST_PATH_PART> home;
  const int length = hostEnvLookup("ZENTRA_HOME", 11, home.data(), home.size());
  if (length > 0) {
    hostSysLineAdd(line, std::string_view(home.data(), static_cast<std::size_t>(length)));
  } else if (length == 0) {
    hostSysLineAdd(line, "(not set: Roamer mode)");
  } else {
    hostSysLineAdd(line, "(longer than 254 bytes)");
  }
}

// Line index of the system description: its label, then what
// addField(line, index) adds for lines 0 to 4 (operating system, release,
// version, machine, node name) or the product home for line 5, then the line
// end.  The line's whole length; 0 for any other index.  The node-name and
// product-home lines begin with "Node name" and "ZENTRA_HOME", the keywords
// the report leaves them out by.
template <typename AddField>
int hostSysInfoLineOf(int index, char* buffer, std::size_t size, AddField addField) {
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
    addField(line, index);
  }
  hostSysLineAdd(line, "\n");
  return hostSysLineEnd(line);
}
