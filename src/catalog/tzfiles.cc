#include "catalog/tzfiles.h"

#include <cstring>
#include <string_view>

#include "catalog/admission.h"
#include "catalog/separator.h"
#include "catalog/tzhints.h"
#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_text.h"
#include "host/host_tz.h"

namespace {

// Buffer sizes of the lookup: the located path (plus the terminator the walk
// sets itself), the home value, and the join of the two parts.
constexpr std::size_t locatedSize = 254;
constexpr std::size_t homeSize = 255;
constexpr std::size_t joinedSize = 258;

// What rescatAddFile is told: a selector is present.  Its text is never read.
constexpr const char* tzSelector = "*.dat";

// The located path without "<home><separator>", or an empty view when it
// does not lie below home.
std::string_view belowHome(std::string_view located, std::string_view home) {
  if (located.size() <= home.size() || !located.starts_with(home) ||
      !rescatIsSeparator(located[home.size()])) {
    return {};
  }
  return located.substr(home.size() + 1);
}

void copyPart(char* part, std::string_view text) {
  std::memcpy(part, text.data(), text.size());
  part[text.size()] = '\0';
}

}  // namespace

bool rescatTzFileName(int n, char* directory, char* baseName, std::uint32_t* size,
                      const char* neededBy, rescatFailure* failure) {
  char located[locatedSize + 1];
  located[0] = '\0';
  const int found = hostTzFileLocate(n, located, locatedSize, size);
  located[locatedSize] = '\0';
  char hint[RESCAT_TZ_HINT];
  if (found < HOST_TZ_LOCATED) {
    return rescatFailHinted(failure, nullptr, rescatTzLocateHint(n, found, located, neededBy, hint),
                            "Error: Cannot get path and size of the %d timezone file\n", n);
  }
  char home[homeSize + 1];
  const int homeLength = hostGetEnv("ZENTRA_HOME", 11, home, homeSize);
  if (homeLength < 1) {
    return rescatFailHinted(failure, nullptr, rescatTzHomeHint(neededBy, hint),
                            "Error: Cannot get ZENTRA_HOME\n");
  }
  home[homeLength < static_cast<int>(homeSize) ? homeLength : homeSize] = '\0';
  // The catalog name is the path below the home directory, split into its
  // directory and base name; a file elsewhere, or directly in the home
  // directory, has no such name.
  const std::string_view relative = belowHome(located, home);
  const std::size_t split = relative.rfind('\\');
  if (split == std::string_view::npos) {
    return rescatFail(
        failure, nullptr,
        "Error: The %d timezone file %s does not lie in a directory below ZENTRA_HOME (%s)\n", n,
        located, home);
  }
  // Both parts are shorter than the located path, so they fit their buffers.
  static_assert(locatedSize < RESCAT_TZ_PART + 1);
  copyPart(directory, relative.substr(0, split));
  copyPart(baseName, relative.substr(split + 1));
  return true;
}

namespace {

// Catalogs the time zone file n as "<directory>\<base name>".
bool rescatAddTzFile(int n, rescatCatalog* catalog, const char* neededBy, rescatFailure* failure) {
  char directory[RESCAT_TZ_PART];
  char baseName[RESCAT_TZ_PART];
  std::uint32_t size = 0;
  if (!rescatTzFileName(n, directory, baseName, &size, neededBy, failure)) {
    return false;
  }
  char path[joinedSize];
  hostFormat(path, sizeof path, "%s\\%s", directory, baseName);
  hostDirEntry record{};
  record.size_hostDirEntry = size;
  return rescatAddFile(path, tzSelector, &record, catalog, failure);
}

}  // namespace

bool rescatAddTzFiles(rescatCatalog* catalog, const char* neededBy, rescatFailure* failure) {
  return rescatAddTzFile(HOST_TZ_SMALL, catalog, neededBy, failure) &&
         rescatAddTzFile(HOST_TZ_LARGE, catalog, neededBy, failure);
}
