#include "kit/platform_texts.h"

#include <algorithm>
#include <array>

#include "host/host_version.h"

std::string rescatReportHead() {
  std::string head = std::string(hostVersionBanner()) + hostVersionString(0) + "\n";
  std::array<char, 256> line;
  for (int index = 0;; ++index) {
    const int n = hostSysInfoLine(index, line.data(), 254);
    if (n <= 0) {
      break;
    }
    // The length is capped at the 254 passed above, so the text stays inside the buffer.
    const std::string text(line.data(), static_cast<std::size_t>(std::min(n, 254)));
    if (!text.starts_with("Node name") && !text.starts_with("ZENTRA_HOME")) {
      head += text;
    }
  }
  return head + "\n\nTIMEZONE INFORMATION\n--------------------\n";
}
