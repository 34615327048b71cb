#include "image/replace.h"

#include <string_view>

#include "host/host_env.h"
#include "host/host_error.h"
#include "image/temporaries.h"

bool rescatReplaceWanted() {
  char value[8];
  const int length =
      hostGetEnv(RESCAT_REPLACE_VARIABLE, std::string_view(RESCAT_REPLACE_VARIABLE).size(), value,
                 sizeof value);
  // A longer value than the buffer takes is not "0" either.
  if (length < 0) {
    return true;
  }
  return length > 0 && std::string_view(value, static_cast<std::size_t>(length)) != "0";
}

bool rescatBeginReplacement(const rescatMarker& marker, const char* objectFile,
                            rescatReplacement* replacement, rescatFailure* failure) {
  *replacement = rescatReplacement{};
  hostError err{};
  const char* name = nullptr;
  replacement->tree_rescatReplacement = hostTreeOpenFor(objectFile, &name, &err);
  if (replacement->tree_rescatReplacement != nullptr) {
    // A store killed before its rename left its copy here, as large as the
    // library: removed once its writer is proven gone.
    rescatSweepTemporaries(replacement->tree_rescatReplacement);
    replacement->file_rescatReplacement =
        hostTreeCreate(replacement->tree_rescatReplacement, name, &err);
  }
  if (replacement->file_rescatReplacement == nullptr) {
    rescatEndReplacement(replacement);
    return rescatFail(failure, &err, "Error: Cannot make the new library beside %s\n", objectFile);
  }
  // Shared extents or copied bytes, the new file is the library's bytes.
  if (hostFileClone(marker.file_rescatMarker, replacement->file_rescatReplacement, &err) < 0) {
    rescatEndReplacement(replacement);
    return rescatFail(failure, &err, "Error: Cannot copy %s into the new library\n", objectFile);
  }
  return true;
}

bool rescatCommitReplacement(rescatReplacement* replacement, const char* objectFile,
                             rescatFailure* failure) {
  if (replacement == nullptr) {
    return true;
  }
  // The commit closes the new file, which reports a write that failed
  // late, and removes it on any failure.
  hostError err{};
  const int committed = hostTreeCommit(replacement->tree_rescatReplacement,
                                       replacement->file_rescatReplacement, &err);
  replacement->file_rescatReplacement = nullptr;
  rescatEndReplacement(replacement);
  if (committed != 0) {
    return rescatFail(failure, &err, "Error: Cannot replace %s by the new library\n", objectFile);
  }
  return true;
}

void rescatEndReplacement(rescatReplacement* replacement) {
  if (replacement == nullptr) {
    return;
  }
  if (replacement->file_rescatReplacement != nullptr) {
    hostTreeDiscard(replacement->tree_rescatReplacement, replacement->file_rescatReplacement);
    replacement->file_rescatReplacement = nullptr;
  }
  hostTreeClose(replacement->tree_rescatReplacement);
  replacement->tree_rescatReplacement = nullptr;
}
