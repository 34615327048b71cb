/*
 * Turns three environment variables into a rescatStoreStep and applies it to the library's file
 * time around a store. The caller fills the step first and passes it unchanged to the later calls,
 * which keep no state here between them. What links them is the time on the file itself, plus the
 * hostFileTime that rescatMarkUnstored saves and the caller hands to rescatMarkStored. Those two
 * must bracket the store's writes.
 */
#include "image/library_time.h"

#include <cstring>

#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_tree.h"
#include "image/fit.h"

namespace {

// The value of name into *value, empty when unset; false when too long.
bool valueOf(const char* name, std::string* value) {
  // The string is grown first because the host writes straight into its storage; the resize below
  // then cuts it to the length reported.
  value->assign(RESCAT_MAX_FILENAME, '\0');
  const int length = hostGetEnv(name, std::strlen(name), value->data(), value->size());
  if (length < 0) {
    value->clear();
    return false;
  }
  value->resize(static_cast<std::size_t>(length));
  return true;
}

bool failTime(const char* path, hostError* err, rescatFailure* failure) {
  return rescatFail(failure, err, "Error: Cannot set the time of the target file %s\n", path);
}

}  // namespace

// Resets *step first, so an unset variable leaves its default. After a false return *step may be
// partly filled and is not to be used.
bool rescatStoreStepRequested(rescatStoreStep* step, rescatFailure* failure) {
  *step = rescatStoreStep{};
  std::string time;
  if (!valueOf(RESCAT_LIBRARY_TIME_VARIABLE, &time) ||
      !valueOf(RESCAT_LINKED_FROM_VARIABLE, &step->linkedFrom_rescatStoreStep) ||
      !valueOf(RESCAT_COPY_FROM_VARIABLE, &step->copyFrom_rescatStoreStep)) {
    return rescatFail(failure, nullptr,
                      "Error: The value of %s, %s or %s is longer than %d bytes\n",
                      RESCAT_LIBRARY_TIME_VARIABLE, RESCAT_LINKED_FROM_VARIABLE,
                      RESCAT_COPY_FROM_VARIABLE, RESCAT_MAX_FILENAME - 1);
  }
  if (time == "now") {
    step->time_rescatStoreStep = rescatLibraryTime::now;
  } else if (time == "link") {
    step->time_rescatStoreStep = rescatLibraryTime::link;
  } else if (!time.empty()) {
    // An empty value never gets here and keeps the system default. The text shown is cut to 64
    // bytes, so a long value cannot swamp the message.
    return rescatFail(failure, nullptr, "Error: %s=%s is neither now nor link\n",
                      RESCAT_LIBRARY_TIME_VARIABLE, time.substr(0, 64).c_str());
  }
  return true;
}

// The library is looked at before the source, so when both are missing the answer is true. A
// library left at RESCAT_UNSTORED_TIME, second 1, counts as older than a source with a present-day
// time.
bool rescatLinkFollows(const rescatStoreStep& step, const char* library) {
  if (step.linkedFrom_rescatStoreStep.empty()) {
    return false;
  }
  hostError err{};
  hostFileTime linked;
  hostFileTime source;
  if (hostPathTime(library, &linked, &err) != 0) {
    return true;
  }
  // A source that is gone compiles nothing: the store goes on, and says
  // what it finds.
  if (hostPathTime(step.linkedFrom_rescatStoreStep.c_str(), &source, &err) != 0) {
    return false;
  }
  return hostTimeBefore(linked, source);
}

bool rescatMarkUnstored(const rescatStoreStep& step, const char* path, hostFileTime* before,
                        rescatFailure* failure) {
  if (step.time_rescatStoreStep == rescatLibraryTime::system) {
    return true;
  }
  hostError err{};
  // *before is not set on this path, yet the result is still true.
  if (hostPathTime(path, before, &err) != 0) {
    return true;
  }
  if (hostPathSetTime(path, RESCAT_UNSTORED_TIME, &err) != 0) {
    return failTime(path, &err, failure);
  }
  return true;
}

bool rescatMarkStored(const rescatStoreStep& step, hostFile* library, const char* path,
                      const hostFileTime& before, rescatFailure* failure) {
  hostError err{};
  switch (step.time_rescatStoreStep) {
    case rescatLibraryTime::system:
      return true;
    case rescatLibraryTime::now:
      // Set through the open file, not the path; the null time asks for the present.
      if (hostFileSetTime(library, nullptr, &err) != 0) {
        return failTime(path, &err, failure);
      }
      return true;
    case rescatLibraryTime::link:
      break;
  }
  // Adds 1000 ns and carries into the seconds: 5 s and 999999500 ns become 1000000500 ns, then 6 s
  // and 500 ns. One subtraction is enough while the saved nanoseconds are below 1000000000.
  hostFileTime after = before;
  after.nanoseconds_hostFileTime += 1000;
  if (after.nanoseconds_hostFileTime >= 1000000000) {
    after.nanoseconds_hostFileTime -= 1000000000;
    ++after.seconds_hostFileTime;
  }
  if (hostFileSetTime(library, &after, &err) != 0) {
    return failTime(path, &err, failure);
  }
  return true;
}

void rescatSayStored(const char* library, const rescatCatalog* catalog,
                     std::span<const std::uint32_t> order, std::uint32_t numFiles,
                     std::uint32_t arrSize, const rescatSink& sink) {
  const rescatFit fit = rescatCheckFit(numFiles, arrSize, catalog, order);
  // The casts match %llu on platforms where a 64-bit count is an unsigned long.
  rescatMessage(sink.log_rescatSink,
                "rescat: %s: stored %u files, %llu bytes, %llu bytes of room\n", library,
                catalog->count_rescatCatalog, static_cast<unsigned long long>(fit.total_rescatFit),
                static_cast<unsigned long long>(rescatFitRoom(fit)));
}

bool rescatCopyLinked(const rescatStoreStep& step, const char* path, rescatFailure* failure) {
  const std::string& linked = step.copyFrom_rescatStoreStep;
  if (linked.empty()) {
    return true;
  }
  hostError err{};
  // A library stored since LINKED was last written (a time later than
  // LINKED's, which an unstored library never has) is already the copy of
  // that link, and every one of its stores ended: the store goes on into
  // it, as into a library that its own link wrote, and a state of the
  // store's can prove it.
  hostFileTime own;
  hostFileTime linkedTime;
  // The last test matters when LINKED's own time is below the mark: with LINKED at second 0, an
  // unstored library at second 1 would otherwise pass as stored. If either time cannot be read,
  // the copy is made.
  if (hostPathTime(path, &own, &err) == 0 && hostPathTime(linked.c_str(), &linkedTime, &err) == 0 &&
      hostTimeBefore(linkedTime, own) && hostTimeBefore(RESCAT_UNSTORED_TIME, own)) {
    return true;
  }
  hostFile* from = hostFileOpen(linked.c_str(), HOST_FILE_READ, &err);
  if (from == nullptr) {
    return rescatFail(failure, &err, "Error: Cannot read file %s\n", linked.c_str());
  }
  const char* name = nullptr;
  hostTree* tree = hostTreeOpenFor(path, &name, &err);
  hostFile* part = tree != nullptr ? hostTreeCreate(tree, name, &err) : nullptr;
  const std::int64_t size = hostFileSize(from, &err);
  // The order counts: the size is checked for a failure before its cast to an unsigned type, a
  // short copy fails the comparison, and the time is set last because writing the bytes would move
  // it.
  bool copied = part != nullptr && size >= 0 &&
                hostFileCopy(from, part, static_cast<std::size_t>(size), &err) == size &&
                hostFileSetTime(part, &RESCAT_UNSTORED_TIME, &err) == 0;
  // A created part is either discarded or committed, so a failed copy never replaces the library
  // at path.
  if (part != nullptr && !copied) {
    hostTreeDiscard(tree, part);
  } else if (part != nullptr) {
    copied = hostTreeCommit(tree, part, &err) == 0;
  }
  hostTreeClose(tree);
  // Closing gets its own error record, so that err still holds the cause reported below.
  hostError ignored{};
  hostFileClose(from, &ignored);
  if (!copied) {
    return rescatFail(failure, &err, "Error: Cannot copy %s to %s\n", linked.c_str(), path);
  }
  return true;
}
