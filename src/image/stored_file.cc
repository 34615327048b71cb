/*
 * Confirms that a path still names the library file a store holds open, by comparing the identity
 * of the open file with that of whatever the path names now. Failed look-ups carry the system's
 * error; an absent or different file carries a hint for the build instead.
 */
#include "image/stored_file.h"

#include "host/host_error.h"
#include "host/host_file.h"

namespace {

constexpr const char* replacedHint =
    "another step of the build renamed or removed the library while rescat -s stored into it; "
    "run rescat -s again once the library is in place, and let no other step write it meanwhile";

// Both parts count, since a file number is unique only within its volume.
bool sameFile(const hostFileId& a, const hostFileId& b) {
  return a.volume_hostFileId == b.volume_hostFileId && a.file_hostFileId == b.file_hostFileId;
}

}  // namespace

bool rescatCheckStoredFile(const rescatMarker& marker, const char* path, rescatFailure* failure) {
  hostError err{};
  hostFileId opened{};
  if (hostFileIdentity(marker.file_rescatMarker, &opened, &err) < 0) {
    return rescatFail(failure, &err,
                      "Error: Cannot tell whether %s is still the library file stored into\n",
                      path);
  }
  hostFileId named{};
  // Negative means the look-up failed, HOST_PATH_ABSENT that nothing has this name; otherwise
  // named is compared below.
  const int at = hostPathIdentity(path, &named, &err);
  if (at < 0) {
    return rescatFail(failure, &err,
                      "Error: Cannot tell whether %s is still the library file stored into\n",
                      path);
  }
  if (at == HOST_PATH_ABSENT) {
    return rescatFailHinted(failure, nullptr, replacedHint,
                            "Error: The library file %s was removed while it was stored into; "
                            "nothing at that path is stored\n",
                            path);
  }
  // Identity decides, not content: another file with the same bytes fails too.
  if (!sameFile(opened, named)) {
    return rescatFailHinted(failure, nullptr, replacedHint,
                            "Error: The library file %s was replaced while it was stored into; "
                            "the file now at that path is not stored\n",
                            path);
  }
  return true;
}
