/*
 * Chains open, sweep, create, write, commit and close on one directory tree; a failed step leaves
 * written false, so a single report at the end serves them all.
 */
#include "image/whole_file.h"

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_tree.h"
#include "image/temporaries.h"

bool rescatWriteWholeFile(const std::string& file, std::string_view text, const char* what,
                          rescatFailure* failure) {
  hostError err{};
  const char* name = nullptr;
  hostTree* tree = hostTreeOpenFor(file.c_str(), &name, &err);
  rescatSweepTemporaries(tree);
  hostFile* part = tree != nullptr ? hostTreeCreate(tree, name, &err) : nullptr;
  bool written = part != nullptr;
  // Empty text skips the write but still reaches the commit; a count short of the full size is a
  // failure, not a partial success.
  if (written && !text.empty() &&
      hostFileWrite(part, text.data(), text.size(), &err) != static_cast<int>(text.size())) {
    hostTreeDiscard(tree, part);
    written = false;
  } else if (written) {
    written = hostTreeCommit(tree, part, &err) == 0;
  }
  hostTreeClose(tree);
  if (!written) {
    return rescatFail(failure, &err, "Error: Cannot write the %s %s\n", what, file.c_str());
  }
  return true;
}
