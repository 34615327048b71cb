// The time zone file lookup.
//
// The files live in "<home>\zencore\zoneinfo\": the home is the value of
// ZENTRA_HOME, or, in Roamer mode (ZENTRA_HOME unset or empty), the running
// program's directory.  The small file is tzsmall.dat unless ZEN_TZFILE names
// another one in the same directory; the large file is always tzlarge.dat.
// Portable: it asks the platform only through the host_sys.h primitives.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_tz.h"

namespace {

constexpr std::string_view HOST_TZ_HOME_VARIABLE = "ZENTRA_HOME";
constexpr std::string_view HOST_TZ_FILE_VARIABLE = "ZEN_TZFILE";
constexpr std::string_view HOST_TZ_DIRECTORY = "zencore\\zoneinfo\\";
constexpr std::string_view HOST_TZ_SMALL_NAME = "tzsmall.dat";
constexpr std::string_view HOST_TZ_LARGE_NAME = "tzlarge.dat";

// Each environment value is read into a buffer of this size.
constexpr std::size_t HOST_TZ_ENV_BUFFER = 255;
// Room for the longest path the lookup builds: a program directory, the
// zoneinfo directory and a name.
constexpr std::size_t HOST_TZ_PATH_BUFFER = 8192;

// The value of a variable into value.  Its length, 0 when unset or empty, -1
// when it does not fit.
int readVariable(std::string_view name, std::array<char, HOST_TZ_ENV_BUFFER>& value) {
  return hostEnvLookup(name.data(), name.size(), value.data(), value.size());
}

// The directory the zoneinfo directory lies in.  HOST_TZ_LOCATED with its
// length in *length, or the failure number.
int findHome(std::array<char, HOST_TZ_PATH_BUFFER>& home, std::size_t* length) {
  std::array<char, HOST_TZ_ENV_BUFFER> value;
  const int found = readVariable(HOST_TZ_HOME_VARIABLE, value);
  if (found < 0) {
    return HOST_TZ_TOO_LONG;
  }
  if (found > 0) {
    std::memcpy(home.data(), value.data(), static_cast<std::size_t>(found));
    *length = static_cast<std::size_t>(found);
    return HOST_TZ_LOCATED;
  }
  // Roamer mode: the files travel with the program.
  const int directory = hostSysProgramDirectory(home.data(), home.size());
  if (directory < 0) {
    return HOST_TZ_NO_HOME;
  }
  *length = static_cast<std::size_t>(directory);
  return HOST_TZ_LOCATED;
}

// The base name of file which into name.  HOST_TZ_LOCATED with its length in
// *length, or the failure number.
int findName(int which, std::array<char, HOST_TZ_ENV_BUFFER>& name, std::size_t* length) {
  std::string_view chosen = which == HOST_TZ_SMALL ? HOST_TZ_SMALL_NAME : HOST_TZ_LARGE_NAME;
  if (which == HOST_TZ_SMALL) {
    const int found = readVariable(HOST_TZ_FILE_VARIABLE, name);
    if (found < 0) {
      return HOST_TZ_TOO_LONG;
    }
    if (found > 0) {
      chosen = std::string_view(name.data(), static_cast<std::size_t>(found));
      // Only a plain name in the zoneinfo directory: no way out of it.
      const bool hasSeparator = chosen.find_first_of("\\/") != std::string_view::npos;
      if (hasSeparator || chosen == "." || chosen == "..") {
        return HOST_TZ_BAD_NAME;
      }
    }
  }
  std::copy(chosen.begin(), chosen.end(), name.begin());
  *length = chosen.size();
  return HOST_TZ_LOCATED;
}

// Why a located path is not a usable time zone file, or HOST_TZ_LOCATED with
// its size.
int checkFile(const char* path, std::uint32_t* fileSize) {
  std::uint64_t size = 0;
  bool regular = false;
  if (hostSysFileStatus(path, &size, &regular) < 0) {
    return HOST_TZ_MISSING;
  }
  hostError ignored{};
  if (!regular || hostSysFileAccess(path, HOST_ACCESS_READ, &ignored) < 0) {
    return HOST_TZ_NOT_FILE;
  }
  if (size > UINT32_MAX) {
    return HOST_TZ_TOO_LARGE;
  }
  *fileSize = static_cast<std::uint32_t>(size);
  return HOST_TZ_LOCATED;
}

}  // namespace

int hostTzFileLocate(int which, char* buffer, std::size_t size, std::uint32_t* fileSize) {
  if (const hostFault* f = hostSeamEnter(hostCall::tzFileLocate, nullptr)) {
    if (f->text_hostFault) {
      hostSeamGiveText(*f, buffer, size);
      if (fileSize != nullptr) {
        *fileSize = f->size_hostFault;
      }
      return static_cast<int>(f->result_hostFault.value_or(HOST_TZ_LOCATED));
    }
    return static_cast<int>(f->result_hostFault.value_or(HOST_TZ_MISSING));
  }
  if ((which != HOST_TZ_SMALL && which != HOST_TZ_LARGE) || buffer == nullptr ||
      fileSize == nullptr) {
    return HOST_TZ_BAD_SELECTOR;
  }
  std::array<char, HOST_TZ_PATH_BUFFER> path;
  std::size_t homeLength = 0;
  if (const int home = findHome(path, &homeLength); home != HOST_TZ_LOCATED) {
    return home;
  }
  std::array<char, HOST_TZ_ENV_BUFFER> name;
  std::size_t nameLength = 0;
  if (const int found = findName(which, name, &nameLength); found != HOST_TZ_LOCATED) {
    return found;
  }
  // "<home>\zencore\zoneinfo\<name>": the home exactly as it stands.
  const std::size_t length = homeLength + 1 + HOST_TZ_DIRECTORY.size() + nameLength;
  if (length >= size || length >= path.size()) {
    return HOST_TZ_TOO_LONG;
  }
  char* end = path.data() + homeLength;
  *end++ = '\\';
  end = std::copy(HOST_TZ_DIRECTORY.begin(), HOST_TZ_DIRECTORY.end(), end);
  end = std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(nameLength), end);
  *end = '\0';
  std::uint32_t located = 0;
  if (const int checked = checkFile(path.data(), &located); checked != HOST_TZ_LOCATED) {
    // The path tried, for the message that explains the failure.
    std::memcpy(buffer, path.data(), length + 1);
    return checked;
  }
  std::memcpy(buffer, path.data(), length + 1);
  *fileSize = located;
  return HOST_TZ_LOCATED;
}
