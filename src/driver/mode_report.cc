// The version and time zone report: prints and returns its status; it never
// ends the process itself.
#include "driver/mode_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "catalog/tzhints.h"
#include "diagnostics/hints.h"
#include "host/host_console.h"
#include "host/host_env.h"
#include "host/host_text.h"
#include "host/host_tz.h"
#include "host/host_version.h"

namespace {

constexpr int RESCAT_REPORT_FAILED = -1;

// The report's lines go to standard output, its hints to standard error.
constexpr rescatSink reportSink{HOST_STDOUT, HOST_STDERR};

// How the report starts the file-virtualisation layer.
constexpr int RESCAT_VFS_FLAGS = 2;

// The host may fill a system line or a path up to 254 bytes without a
// terminator; the report ends the text itself, inside its own buffer.
constexpr std::size_t RESCAT_HOST_TEXT = 254;

using rescatSystemLine = std::array<char, 256>;
using rescatHostPath = std::array<char, 255>;

// The four parts of a split path: base name, directory, extension, volume.
struct rescatPathParts {
  std::array<char, HOST_PATH_PART> base_rescatPathParts;
  std::array<char, HOST_PATH_PART> directory_rescatPathParts;
  std::array<char, HOST_PATH_PART> extension_rescatPathParts;
  std::array<char, HOST_PATH_PART> volume_rescatPathParts;
};

// True when the first min(length, keyword's length) bytes of the line are
// the keyword, case ignored: a short line that agrees with the keyword's
// beginning counts as the keyword.
bool rescatLineStartsWith(const rescatSystemLine& line, std::size_t length,
                          std::string_view keyword) {
  return hostMemCaseCompare(line.data(), keyword.data(), std::min(length, keyword.size())) == 0;
}

// Prints the system lines up to the first empty one, all but those that
// begin with the product home or the node name.
void rescatPrintSystemLines() {
  rescatSystemLine line;
  for (int index = 0;; ++index) {
    const int length = hostSysInfoLine(index, line.data(), RESCAT_HOST_TEXT);
    if (length <= 0) {
      return;
    }
    const auto n = static_cast<std::size_t>(length);
    if (rescatLineStartsWith(line, n, "zentra_home") ||
        rescatLineStartsWith(line, n, "node name")) {
      continue;
    }
    line[std::min(n, RESCAT_HOST_TEXT)] = '\0';
    hostPrintf("%s", line.data());
  }
}

// Prints the line of a located file ("Small" or "Large"): its full path, or
// with baseNames its base name and extension.  The host may have filled the
// whole buffer, so the path is ended first.
void rescatPrintTzFile(const char* which, bool baseNames, rescatHostPath& path,
                       rescatPathParts& parts) {
  path[RESCAT_HOST_TEXT] = '\0';
  if (baseNames) {
    hostPathSplit(parts.base_rescatPathParts.data(), parts.directory_rescatPathParts.data(),
                  parts.extension_rescatPathParts.data(), parts.volume_rescatPathParts.data(),
                  path.data());
    hostPrintf("%s timezone file = %s.%s\n", which, parts.base_rescatPathParts.data(),
               parts.extension_rescatPathParts.data());
  } else {
    hostPrintf("%s timezone file = %s\n", which, path.data());
  }
}

// What the report needs of the time zone files.
constexpr const char* reportNeedsTz =
    "the report shows the two time zone files that the client library uses, so both must be "
    "found: set ZENTRA_HOME to the product home (which holds zencore/zoneinfo/tzsmall.dat and "
    "tzlarge.dat), or ZEN_TZFILE to a time zone file there";

// After a time zone file that was not located: on standard error, what the
// lookup tried and what the report needs, a hint line for each line.
// Standard output carries the report's own lines alone.
void rescatHintTz(int which, int located, rescatHostPath& path) {
  path[RESCAT_HOST_TEXT] = '\0';
  char hint[RESCAT_TZ_HINT];
  std::string_view rest = rescatTzLocateHint(which, located, path.data(), reportNeedsTz, hint);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    rescatHintOn(reportSink, "%.*s", static_cast<int>(end), rest.data());
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

// The block after the TIMEZONE INFORMATION heading.  0 or -1.
int rescatTzReport(bool baseNames);

}  // namespace

int rescatReport(bool baseNames) {
  const int started = hostVfsInit(RESCAT_VFS_FLAGS);
  if (started != 0) {
    hostPrintf("Error: Could not initialize KPF: %d\n", started);
    return started;
  }
  const char* banner = hostVersionBanner();
  if (banner == nullptr) {
    // The one line that goes to the stream itself rather than through
    // hostPrintf: it reports that the host gave nothing to print.
    std::fputs("Version information cannot be obtained.\n", stdout);
    return RESCAT_REPORT_FAILED;
  }
  hostPrintf("%s", banner);
  if (const char* version = hostVersionString(0)) {
    hostPrintf("%s\n", version);
  }
  rescatPrintSystemLines();
  hostPrintf("\n\n");
  hostPrintf("TIMEZONE INFORMATION\n");
  hostPrintf("--------------------\n");
  if (const int status = rescatTzReport(baseNames); status != 0) {
    return status;
  }
  if (const char* licence = hostLicenceText()) {
    hostPrintf("%s\n", licence);
  }
  return 0;
}

namespace {

int rescatTzReport(bool baseNames) {
  const bool roamer = hostVfsMode("rdbms", 1, 1) != 0;
  rescatPathParts parts{};
  hostPrintf(roamer ? "Operating in Roamer mode.\n\n"
                    : "Operating in ZENTRA_HOME environment.\n\n");

  // The value is printed by its length; the host need not terminate it.
  std::array<char, 255> value;
  const int length = std::min(hostGetEnv("ZEN_TZFILE", 10, value.data(), value.size()),
                              static_cast<int>(value.size()));
  if (length > 0) {
    hostPrintf("Time zone file %.*s set in ZEN_TZFILE environment variable will be used.\n", length,
               value.data());
  }

  rescatHostPath path;
  path[0] = '\0';
  std::uint32_t fileSize = 0;
  int located = hostTzFileLocate(HOST_TZ_SMALL, path.data(), RESCAT_HOST_TEXT, &fileSize);
  if (located < HOST_TZ_LOCATED) {
    if (length > 0) {
      hostPrintf("Error: Time zone file %.*s is invalid\n", length, value.data());
    } else {
      hostPrintf("Error: Cannot get path of the small timezone file: %d\n", located);
    }
    hostPrintf(roamer
                   ? "Make sure to place the file in directory zencore/zoneinfo directory in "
                     "roamer location.\n"
                   : "Make sure to specify a fully qualified and valid Zentra time zone file.\n");
    rescatHintTz(HOST_TZ_SMALL, located, path);
    return RESCAT_REPORT_FAILED;
  }
  rescatPrintTzFile("Small", baseNames, path, parts);

  located = hostTzFileLocate(HOST_TZ_LARGE, path.data(), RESCAT_HOST_TEXT, &fileSize);
  if (located < HOST_TZ_LOCATED) {
    hostPrintf("Error: Cannot get path of the large timezone file: %d\n", located);
    rescatHintTz(HOST_TZ_LARGE, located, path);
    return RESCAT_REPORT_FAILED;
  }
  rescatPrintTzFile("Large", baseNames, path, parts);
  hostPrintf("\n");
  return 0;
}

}  // namespace
