// The store phase from its command line to the library's last byte: the
// room reads the arguments and the settings, catalogs the tree, finds the
// array and decides; image/store_image.h does the store itself.
#include "driver/mode_store.h"

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/strict.h"
#include "diagnostics/fatal.h"
#include "driver/arguments.h"
#include "host/host_argument.h"
#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/create_version.h"
#include "image/headroom.h"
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
  const char* objectFile = argv[2];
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

  // RESCAT_REPLACE: the store writes a new file and renames it over the
  // library, so that a process that has it loaded keeps a whole image.
  const bool replace = rescatReplaceWanted();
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

  if (!(replace ? rescatStoreReplacing : rescatStoreImage)(marker, objectFile, catalog.get(),
                                                           headroom.set_rescatHeadroom, buffers,
                                                           sink, &failure)) {
    return fatalWithLibrary(marker, failure);
  }
  hostError err{};
  if (hostFileClose(marker.file_rescatMarker, &err) < 0) {
    rescatFail(&failure, &err, "Error: Cannot close the target file %s\n", objectFile);
    return rescatFatal(failure, sink);
  }
  return 0;
}
