/*
 * Tests an image's create version for exact equality with the host library's, silently or with a
 * failure message.
 */
#include "image/create_version.h"

#include "host/host_version.h"

bool rescatVersionMatches(std::uint32_t createVersion) {
  return createVersion == hostLibVersion();
}

bool rescatCheckCreateVersion(std::uint32_t createVersion, rescatFailure* failure) {
  if (rescatVersionMatches(createVersion)) {
    return true;
  }
  // Both versions print in hexadecimal, the image's first.
  return rescatFail(failure, nullptr, "Error: version mismatch actual=%X this=%X in rescatStore\n",
                    createVersion, hostLibVersion());
}
