/*
 * Builds the hint texts that follow a failed time zone file lookup, or a cataloged path that opens
 * only below ZENTRA_HOME. Each public function writes into the caller's RESCAT_TZ_HINT-byte buffer
 * and returns that same pointer, so the text lives only as long as the buffer. The environment is
 * read again at each call rather than handed in, so a hint describes the variables as they stand
 * when it is built.
 */
#include "catalog/tzhints.h"

#include <string>

#include "host/host_argument.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_text.h"
#include "host/host_tz.h"

namespace {

constexpr std::size_t valueSize = 256;

// The value of the variable name into value (valueSize bytes); false when
// it is unset, empty or too long to be used.
bool variable(const char* name, std::size_t nameLength, char* value) {
  return hostGetEnv(name, nameLength, value, valueSize) > 0;
}

// What ZENTRA_HOME holds when it gives no home: nothing, or the empty text.
const char* homeMissing() {
  return hostEnvSet("ZENTRA_HOME") ? "ZENTRA_HOME is set but empty" : "ZENTRA_HOME is unset";
}

// Where the lookup's directory came from, and the small file's name when
// ZEN_TZFILE chose it.
void originOf(int n, char* origin, std::size_t size) {
  char home[valueSize];
  char file[valueSize];
  // The number passed with each name is its exact length, 11 here and 10 for ZEN_TZFILE; change
  // both together.
  const bool homeSet = variable("ZENTRA_HOME", 11, home);
  // For the large file the variable is not read at all, so file stays unset and may be used only
  // when fileSet is true.
  const bool fileSet = n == HOST_TZ_SMALL && variable("ZEN_TZFILE", 10, file);
  const int used = homeSet ? hostFormat(origin, size, "ZENTRA_HOME=%s", home)
                           : hostFormat(origin, size, "%s, so the program's own directory was used",
                                        homeMissing());
  // A negative count would become a huge size_t, and one at or past size would make the remaining
  // room wrap around; either way the addition is dropped.
  if (fileSet && used >= 0 && static_cast<std::size_t>(used) < size) {
    hostFormat(origin + used, size - static_cast<std::size_t>(used), ", ZEN_TZFILE=%s", file);
  }
}

const char* whichFile(int n) {
  return n == HOST_TZ_SMALL ? "small" : "large";
}

}  // namespace

const char* rescatTzLocateHint(int n, int failure, const char* tried, const char* neededBy,
                               char* hint) {
  // Room for both values, 2 * 256 bytes, plus 96 for the fixed words around them.
  char origin[2 * valueSize + 96];
  originOf(n, origin, sizeof origin);
  // Kept in a named string because path points into it until the hint is formatted.
  const std::string spelled = hostSystemSpelling(tried);
  const char* path = spelled.c_str();
  const char* which = whichFile(n);
  int used = 0;
  // A lookup that did not get as far as a path says only what it was asked.
  if (tried[0] == '\0' &&
      (failure == HOST_TZ_MISSING || failure == HOST_TZ_NOT_FILE || failure == HOST_TZ_TOO_LARGE)) {
    failure = 0;
  }
  switch (failure) {
    case HOST_TZ_MISSING:
      used = hostFormat(hint, RESCAT_TZ_HINT, "the %s time zone file %s does not exist (%s)", which,
                        path, origin);
      break;
    case HOST_TZ_NOT_FILE:
      used = hostFormat(hint, RESCAT_TZ_HINT,
                        "the %s time zone file %s is not a regular file that can be read (%s)",
                        which, path, origin);
      break;
    case HOST_TZ_TOO_LARGE:
      used = hostFormat(hint, RESCAT_TZ_HINT, "the %s time zone file %s is 4 GiB or larger (%s)",
                        which, path, origin);
      break;
    case HOST_TZ_BAD_NAME:
      used = hostFormat(hint, RESCAT_TZ_HINT,
                        "ZEN_TZFILE must be a plain file name in zencore/zoneinfo (%s)", origin);
      break;
    case HOST_TZ_TOO_LONG:
      used = hostFormat(hint, RESCAT_TZ_HINT,
                        "the path of the %s time zone file is too long, or a variable is (%s)",
                        which, origin);
      break;
    case HOST_TZ_NO_HOME:
      // Leaves origin out, since that text would claim the program's own directory was used.
      used = hostFormat(hint, RESCAT_TZ_HINT,
                        "%s and the program's own directory cannot be found: set ZENTRA_HOME to "
                        "the product home",
                        homeMissing());
      break;
    default:
      used = hostFormat(hint, RESCAT_TZ_HINT, "the %s time zone file cannot be located (%s)", which,
                        origin);
      break;
  }
  // The reason goes on a second line, and only when the first left room for it.
  if (neededBy != nullptr && used >= 0 && static_cast<std::size_t>(used) < RESCAT_TZ_HINT) {
    hostFormat(hint + used, RESCAT_TZ_HINT - static_cast<std::size_t>(used), "\n%s", neededBy);
  }
  return hint;
}

const char* rescatTzHomeHint(const char* neededBy, char* hint) {
  // With neededBy null both trailing arguments are empty, so no stray line break ends the hint.
  hostFormat(hint, RESCAT_TZ_HINT,
             "%s: the time zone files are named by their paths below it; set it to the product "
             "home and run rescat there%s%s",
             homeMissing(), neededBy != nullptr ? "\n" : "", neededBy != nullptr ? neededBy : "");
  return hint;
}

const char* rescatTzPlaceHint(const char* path, char* hint) {
  char home[valueSize];
  const int homeLength = hostGetEnv("ZENTRA_HOME", 11, home, sizeof home);
  if (homeLength <= 0) {
    return nullptr;
  }
  char below[valueSize + 8192];
  hostFormat(below, sizeof below, "%s\\%s", home, path);
  hostError ignored{};
  // This probe decides whether the hint applies; why it failed does not matter, so the error is
  // dropped.
  if (hostFileAccess(below, HOST_ACCESS_READ, &ignored) != 0) {
    return nullptr;
  }
  char working[8192];
  if (hostWorkingDirectory(working, sizeof working) < 0) {
    // The hint is still worth giving without the working directory, which then shows as empty
    // parentheses.
    working[0] = '\0';
  }
  hostFormat(hint, RESCAT_TZ_HINT,
             "%s lies below ZENTRA_HOME (%s), but the build phases open it from the working "
             "directory (%s): the time zone entry's paths are relative to ZENTRA_HOME, so run "
             "rescat -c and rescat -s there",
             hostSystemSpelling(path).c_str(), home, working);
  return hint;
}
