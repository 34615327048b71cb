#include "image/replace.h"

#include <string_view>

#include "host/host_env.h"
#include "host/host_error.h"
#include "image/store_image.h"

namespace {

constexpr const char* variable = "RESCAT_REPLACE";

// How often a library may be replaced under a store that waits for its
// lock before the store gives up: each time another store ran to its end.
constexpr int MOST_REPLACED = 100;

// Removes the new file after a failure.
void discard(rescatReplacement& replacement) {
  hostError ignored{};
  if (replacement.file_rescatReplacement != nullptr) {
    hostFileClose(replacement.file_rescatReplacement, &ignored);
    replacement.file_rescatReplacement = nullptr;
  }
  hostFileRemove(replacement.name_rescatReplacement, &ignored);
}

// Opens the new file beside objectFile as a copy of the library.
bool begin(const rescatMarker& marker, const char* objectFile, rescatReplacement& replacement,
           rescatFailure* failure) {
  hostError err{};
  replacement.file_rescatReplacement =
      hostFileCreateBeside(objectFile, replacement.name_rescatReplacement,
                           sizeof replacement.name_rescatReplacement, &err);
  if (replacement.file_rescatReplacement == nullptr) {
    return rescatFail(failure, &err, "Error: Cannot make the new library beside %s\n", objectFile);
  }
  const int cloned =
      hostFileClone(marker.file_rescatMarker, replacement.file_rescatReplacement, &err);
  if (cloned < 0) {
    discard(replacement);
    return rescatFail(failure, &err, "Error: Cannot copy %s into the new library\n", objectFile);
  }
  replacement.shared_rescatReplacement = cloned == HOST_CLONE_SHARED;
  return true;
}

// Closes the new file, which reports a write that failed late, and gives it
// the library's name.
bool commit(rescatReplacement& replacement, const char* objectFile, rescatFailure* failure) {
  hostError err{};
  const int closed = hostFileClose(replacement.file_rescatReplacement, &err);
  replacement.file_rescatReplacement = nullptr;
  if (closed < 0) {
    discard(replacement);
    return rescatFail(failure, &err, "Error: Cannot close the new library beside %s\n", objectFile);
  }
  if (hostFileReplace(replacement.name_rescatReplacement, objectFile, &err) < 0) {
    discard(replacement);
    return rescatFail(failure, &err, "Error: Cannot replace %s by the new library\n", objectFile);
  }
  return true;
}

}  // namespace

bool rescatReplaceWanted() {
  char value[8];
  const int length = hostGetEnv(variable, 14, value, sizeof value);
  if (length < 0) {
    return true;  // longer than the buffer: not "0" either
  }
  return length > 0 && std::string_view(value, static_cast<std::size_t>(length)) != "0";
}

rescatSearch rescatFindCurrentMarker(const char* path, rescatMarker* marker,
                                     rescatFailure* failure) {
  for (int round = 0; round < MOST_REPLACED; ++round) {
    const rescatSearch search = rescatFindMarker(path, marker, failure);
    if (search != rescatSearch::found) {
      return search;
    }
    hostError err{};
    const int at = hostFileIsAt(marker->file_rescatMarker, path, &err);
    if (at == 1) {
      return search;
    }
    hostError ignored{};
    hostFileClose(marker->file_rescatMarker, &ignored);
    *marker = rescatMarker{};
    if (at < 0) {
      rescatFail(failure, &err, "Error: Cannot read the status of the target file %s\n", path);
      return rescatSearch::failed;
    }
  }
  rescatFail(failure, nullptr,
             "Error: The target file %s was replaced %d times while this store waited for its "
             "lock\n",
             path, MOST_REPLACED);
  return rescatSearch::failed;
}

bool rescatStoreReplacing(const rescatMarker& marker, const char* objectFile,
                          const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                          const rescatSink& sink, rescatFailure* failure) {
  // Static, as the room's buffers are: its name is 8 KiB.
  static rescatReplacement replacement;
  replacement = rescatReplacement{};
  if (!begin(marker, objectFile, replacement, failure)) {
    return false;
  }
  // The copy is the library byte for byte, so the marker's places hold in
  // it; every check runs on it before its first write, as in place.
  rescatMarker copy = marker;
  copy.file_rescatMarker = replacement.file_rescatReplacement;
  if (!rescatStoreImage(copy, objectFile, catalog, headroom, buffers, sink, failure)) {
    discard(replacement);
    return false;
  }
  return commit(replacement, objectFile, failure);
}
