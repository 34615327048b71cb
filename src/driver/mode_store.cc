// The store phase from its command line to the library's last byte: the
// room reads the arguments and the settings, catalogs the tree, finds the
// array and decides; image/store_image.h does the store itself.
#include "driver/mode_store.h"

#include <string>

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "diagnostics/fatal.h"
#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "driver/arguments.h"
#include "host/host_argument.h"
#include "host/host_console.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_workers.h"
#include "image/create_version.h"
#include "image/headroom.h"
#include "image/library_time.h"
#include "image/marker.h"
#include "image/name_folding.h"
#include "image/replace.h"
#include "image/store_image.h"
#include "image/store_incremental.h"
#include "image/store_state.h"
#include "image/store_workers.h"

namespace {

constexpr const char* argumentNames[] = {"library file name", "directory list", "extension list"};
constexpr rescatArgSpec storeArguments = {4, argumentNames, 3};

// Every message of the mode goes to standard output, with the per-file lines
// (the two long ones to standard error as well); the hints and warnings go
// to standard error.
constexpr rescatSink sink{HOST_STDOUT, HOST_STDERR};

// Ends the run after a failure with the library open: closed first.
int fatalWithLibrary(const rescatMarker& marker, const rescatFailure& failure) {
  hostError ignored{};
  hostFileClose(marker.file_rescatMarker, &ignored);
  return rescatFailureStatus(failure, sink);
}

// The state file that RESCAT_STATE names, into path: false when the store
// keeps none (unset or empty).  A value that the system would read as
// another name stops the run.
bool stateRequested(std::string& path, rescatFailure* failure, bool* refused) {
  *refused = false;
  path.assign(RESCAT_MAX_FILENAME, '\0');
  const int length = hostGetEnv("RESCAT_STATE", 12, path.data(), path.size());
  if (length < 0) {
    *refused = true;
    return rescatFail(failure, nullptr,
                      "Error: The value of RESCAT_STATE is longer than %d bytes\n",
                      RESCAT_MAX_FILENAME - 1);
  }
  path.resize(static_cast<std::size_t>(length));
  if (path.empty()) {
    return false;
  }
  if (const char* refusal = hostPathArgumentRefusal(path.c_str())) {
    *refused = true;
    return rescatFail(failure, nullptr, "Error: The state file name %s in RESCAT_STATE %s\n",
                      path.c_str(), refusal);
  }
  return true;
}

// Keeps the state of a store that ran to its end and closed the library;
// a state that cannot be written is no failure of the store's (the next
// store is a full one), only a warning.
void keepState(const char* path, const rescatStoreState& state, const rescatStateOutcome& outcome) {
  rescatFailure failure;
  if (!outcome.saved_rescatStateOutcome) {
    return;
  }
  if (!rescatSaveState(path, state, &failure)) {
    rescatMessage(sink.log_rescatSink,
                  "rescat: warning: %s"
                  "rescat: warning: the next store into this library writes every file\n",
                  failure.message_rescatFailure.c_str() + 7);
  }
}

}  // namespace

int rescatStore(int argc, char** argv) {
  // The store's buffers come to about 480 KiB, half of the 1 MiB stack that
  // Windows gives a program by default, so the mode keeps them in static
  // storage rather than on its stack.
  static rescatStoreBuffers buffers;
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, storeArguments, sink, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  // RESCAT_HEADROOM only changes what the store says of the room; a value
  // that does not parse stops the run before any work.
  rescatHeadroom headroom;
  if (!rescatHeadroomRequested(&headroom, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  // The threads that read the files: a value that is no number stops the
  // run before any work, as RESCAT_HEADROOM's does.
  if (!rescatStoreWorkersRequested(&buffers.workers_rescatStoreBuffers, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  std::string statePath;
  bool stateRefused = false;
  const bool withState = stateRequested(statePath, &failure, &stateRefused);
  if (stateRefused) {
    return rescatFailureStatus(failure, sink);
  }
  // RESCAT_REPLACE: a process that has the library loaded keeps a whole
  // image, since the store writes a new file that replaces the library.
  const bool replace = rescatReplaceWanted();
  const char* objectFile = argv[2];
  // As a build step (image/library_time.h): nothing to store yet when a
  // link is about to follow.
  rescatStoreStep step;
  if (!rescatStoreStepRequested(&step, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  // The library is named as the system names it: a name the host would
  // read otherwise (or none at all) is refused, never stored into another.
  if (const char* refusal = hostPathArgumentRefusal(objectFile)) {
    if (objectFile[0] == '\0') {
      rescatFail(&failure, nullptr, "Error: The library file name %s\n", refusal);
    } else {
      rescatFail(&failure, nullptr, "Error: The library file name %s %s\n", objectFile, refusal);
    }
    return rescatFailureStatus(failure, sink);
  }
  if (rescatLinkFollows(step, objectFile)) {
    rescatMessage(sink.log_rescatSink,
                  "rescat: %s: not stored now: the link that follows stores it\n", objectFile);
    return 0;
  }
  if (!rescatCopyLinked(step, objectFile, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  // The library as the run found it, for the state to prove: before its
  // time is set, which changes its stamp.
  hostStamp found{};
  hostError unstamped{};
  const bool haveFound = withState && hostPathStamp(objectFile, &found, &unstamped) == 0;
  hostFileTime before;
  if (!rescatMarkUnstored(step, objectFile, &before, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  const rescatOwnedCatalog catalog(rescatNewCatalog("rescatStore", &failure));
  if (catalog == nullptr) {
    return rescatFailureStatus(failure, sink);
  }
  // Under RESCAT_STRICT an entry that catalogs nothing ends the run before
  // the library is opened.
  const rescatCatalogRequest request{argv[3], argc > 4 ? argv[4] : nullptr, rescatStrictWanted(),
                                     sink};
  // Names the lookup cannot tell apart would leave a file out of reach.
  // The old state is read beside the walk, on a thread of its own when the
  // store has threads (under a test seam it has one, so that the calls come
  // in one order); the store takes it if its file is still the one read once
  // the library is locked.
  rescatEarlyState early;
  bool cataloged = false;
  hostRunWorkers(
      withState && buffers.workers_rescatStoreBuffers > 1 ? 1 : 0,
      [&](unsigned) { rescatLoadEarlyState(statePath.c_str(), &early); },
      [&](unsigned) {
        cataloged = rescatBuildCatalog(request, catalog.get(), &failure).ok_rescatCatalogOutcome &&
                    rescatCheckNameFolding(catalog.get(), &failure);
      });
  if (!cataloged) {
    return rescatFailureStatus(failure, sink);
  }

  // The library at its name, locked: one that another store replaced while
  // this one waited for its lock is opened again (image/marker.h).
  rescatMarker marker;
  const rescatSearch search = rescatFindCurrentMarker(objectFile, &marker, &failure);
  if (search == rescatSearch::failed) {
    return rescatFailureStatus(failure, sink);
  }
  if (search == rescatSearch::notFound) {
    rescatPrintFailure(failure, sink);
  }
  // Without a marker the header words are 0, so this reports actual=0.
  if (!rescatCheckCreateVersion(marker.createVersion_rescatMarker, &failure)) {
    if (search == rescatSearch::found) {
      return fatalWithLibrary(marker, failure);
    }
    return rescatFailureStatus(failure, sink);
  }
  if (search == rescatSearch::notFound) {
    return RESCAT_FATAL_STATUS;
  }

  // With RESCAT_REPLACE the image goes into a copy of the library, which
  // takes the library's name once its time is set and its state sealed
  // (image/replace.h); the library itself is never written.
  rescatReplacement replacement;
  rescatReplacement* into = replace ? &replacement : nullptr;
  rescatStoreState next;
  rescatStateOutcome outcome;
  const bool stored =
      withState ? rescatStoreImageWithState(marker, objectFile, catalog.get(),
                                            headroom.set_rescatHeadroom, into, statePath.c_str(),
                                            haveFound ? &found : nullptr, &early, buffers, sink,
                                            &next, &outcome, &failure)
                : rescatStoreImage(marker, objectFile, catalog.get(), headroom.set_rescatHeadroom,
                                   into, buffers, sink, &failure);
  hostFile* written = rescatStoredInto(marker, into);
  if (!stored || !rescatMarkStored(step, written, objectFile, before, &failure)) {
    rescatEndReplacement(into);
    return fatalWithLibrary(marker, failure);
  }
  if (withState) {
    rescatSealState(written, &next, &outcome);
  }
  if (!rescatCommitReplacement(into, objectFile, &failure)) {
    return fatalWithLibrary(marker, failure);
  }
  if (withState && replace) {
    rescatResealReplaced(objectFile, &next, &outcome);
  }
  hostError err{};
  if (hostFileClose(marker.file_rescatMarker, &err) < 0) {
    rescatFail(&failure, &err, "Error: Cannot close the target file %s\n", objectFile);
    return rescatFailureStatus(failure, sink);
  }
  if (withState) {
    keepState(statePath.c_str(), next, outcome);
  }
  if (step.time_rescatStoreStep != rescatLibraryTime::system) {
    rescatSayStored(
        objectFile, catalog.get(),
        std::span(buffers.order_rescatStoreBuffers.data(), catalog->count_rescatCatalog),
        marker.numFiles_rescatMarker, marker.arrSize_rescatMarker, sink);
  }
  return 0;
}
