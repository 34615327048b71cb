// The store phase from its command line to the library's last byte: the
// room reads the arguments and the settings, catalogs the tree, finds the
// array and decides; image/store_image.h does the store itself.
#include "driver/mode_store.h"

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "diagnostics/fatal.h"
#include "driver/arguments.h"
#include "host/host_argument.h"
#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/create_version.h"
#include "image/headroom.h"
#include "image/library_time.h"
#include "image/marker.h"
#include "image/name_folding.h"
#include "image/replace.h"
#include "image/store_image.h"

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
  return rescatFatal(failure, sink);
}

}  // namespace

int rescatStore(int argc, char** argv) {
  // The store's buffers come to about 480 KiB, half of the 1 MiB stack that
  // Windows gives a program by default, so the mode keeps them in static
  // storage rather than on its stack.
  static rescatStoreBuffers buffers;
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, storeArguments, sink, &failure)) {
    return rescatFatal(failure, sink);
  }
  // RESCAT_HEADROOM only changes what the store says of the room; a value
  // that does not parse stops the run before any work.
  rescatHeadroom headroom;
  if (!rescatHeadroomRequested(&headroom, &failure)) {
    return rescatFatal(failure, sink);
  }
  // RESCAT_REPLACE: a process that has the library loaded keeps a whole
  // image, since the store writes a new file that replaces the library.
  const bool replace = rescatReplaceWanted();
  const char* objectFile = argv[2];
  // As a build step (image/library_time.h): nothing to store yet when a
  // link is about to follow.
  rescatStoreStep step;
  if (!rescatStoreStepRequested(&step, &failure)) {
    return rescatFatal(failure, sink);
  }
  // The library is named as the system names it: a name the host would
  // read otherwise (or none at all) is refused, never stored into another.
  if (const char* refusal = hostPathArgumentRefusal(objectFile)) {
    if (objectFile[0] == '\0') {
      rescatFail(&failure, nullptr, "Error: The library file name %s\n", refusal);
    } else {
      rescatFail(&failure, nullptr, "Error: The library file name %s %s\n", objectFile, refusal);
    }
    return rescatFatal(failure, sink);
  }
  if (rescatLinkFollows(step, objectFile)) {
    rescatMessage(sink.log_rescatSink,
                  "rescat: %s: not stored now: the link that follows stores it\n", objectFile);
    return 0;
  }
  hostFileTime before;
  if (!rescatCopyLinked(step, objectFile, &failure) ||
      !rescatMarkUnstored(step, objectFile, &before, &failure)) {
    return rescatFatal(failure, sink);
  }
  const rescatOwnedCatalog catalog(rescatNewCatalog("rescatStore", &failure));
  if (catalog == nullptr) {
    return rescatFatal(failure, sink);
  }
  // Under RESCAT_STRICT an entry that catalogs nothing ends the run before
  // the library is opened.
  const rescatCatalogRequest request{argv[3], argc > 4 ? argv[4] : nullptr, rescatStrictWanted(),
                                     sink};
  // Names the lookup cannot tell apart would leave a file out of reach.
  if (!rescatBuildCatalog(request, catalog.get(), &failure).ok_rescatCatalogOutcome ||
      !rescatCheckNameFolding(catalog.get(), &failure)) {
    return rescatFatal(failure, sink);
  }

  // The library at its name, locked: one that another store replaced while
  // this one waited for its lock is opened again (image/marker.h).
  rescatMarker marker;
  const rescatSearch search = rescatFindCurrentMarker(objectFile, &marker, &failure);
  if (search == rescatSearch::failed) {
    return rescatFatal(failure, sink);
  }
  if (search == rescatSearch::notFound) {
    rescatPrintFailure(failure, sink);
  }
  // Without a marker the header words are 0, so this reports actual=0.
  if (!rescatCheckCreateVersion(marker.createVersion_rescatMarker, &failure)) {
    if (search == rescatSearch::found) {
      return fatalWithLibrary(marker, failure);
    }
    return rescatFatal(failure, sink);
  }
  if (search == rescatSearch::notFound) {
    return RESCAT_FATAL_STATUS;
  }

  // With RESCAT_REPLACE the image goes into a copy of the library, which
  // then takes the library's name (image/replace.h); its time is set before.
  rescatReplacement replacement;
  rescatReplacement* into = replace ? &replacement : nullptr;
  if (!rescatStoreImage(marker, objectFile, catalog.get(), headroom.set_rescatHeadroom, into,
                        buffers, sink, &failure) ||
      !rescatMarkStored(step, rescatStoredInto(marker, into), objectFile, before, &failure) ||
      !rescatCommitReplacement(into, objectFile, &failure)) {
    rescatEndReplacement(into);
    return fatalWithLibrary(marker, failure);
  }
  hostError err{};
  if (hostFileClose(marker.file_rescatMarker, &err) < 0) {
    rescatFail(&failure, &err, "Error: Cannot close the target file %s\n", objectFile);
    return rescatFatal(failure, sink);
  }
  if (step.time_rescatStoreStep != rescatLibraryTime::system) {
    rescatSayStored(
        objectFile, catalog.get(),
        std::span(buffers.order_rescatStoreBuffers.data(), catalog->count_rescatCatalog),
        marker.numFiles_rescatMarker, marker.arrSize_rescatMarker, sink);
  }
  return 0;
}
