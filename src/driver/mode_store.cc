// The store phase from its command line to the library's last byte.  The
// steps run in the order image/store.h gives: every check before the first
// write, then the writes, the store version last.
#include "driver/mode_store.h"

#include <algorithm>
#include <span>

#include "catalog/catalog.h"
#include "catalog/duplicates.h"
#include "catalog/strict.h"
#include "catalog/walk.h"
#include "diagnostics/fatal.h"
#include "driver/arguments.h"
#include "image/headroom.h"
#include "image/marker.h"
#include "image/store.h"
#include "image/stored_file.h"

namespace {

constexpr const char* argumentNames[] = {"library file name", "directory list", "extension list"};
constexpr rescatArgSpec storeArguments = {4, argumentNames, 3};

// Every message of the mode goes to standard output, with the per-file lines
// (the two long ones to standard error as well).
constexpr int stream = HOST_STDOUT;

// The store's buffers (image/store.h says why they are static); one store
// runs per process.
rescatStoreBuffers storeBuffers;

// Checks the array and the tree against it, then writes the image.  The
// store version says that the last store ran to its end: it is cleared
// before the first write and set after the last, so a store that is stopped
// anywhere between leaves an image that says so.
bool storeInto(const rescatMarker& marker, const char* objectFile, const rescatCatalog* catalog,
               bool headroom, rescatFailure* failure) {
  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::span<std::uint32_t> order(storeBuffers.order_rescatStoreBuffers.data(), n);
  const std::span<rescatFR> records(storeBuffers.frs_rescatStoreBuffers.data(), n);
  if (!rescatCheckArray(marker, objectFile, failure) ||
      !rescatOrderNames(catalog, order, failure) ||
      !rescatCheckStoreFit(marker, catalog, order, headroom, failure)) {
    return false;
  }
  std::fill(records.begin(), records.end(), rescatFR{});
  if (marker.storeVersion_rescatMarker != 0 && !rescatStoreVersion(marker, 0, failure)) {
    return false;
  }
  std::uint64_t dataStart = 0;
  return rescatStoreNames(marker, catalog, order, records, storeBuffers, &dataStart, failure) &&
         rescatStoreData(marker, dataStart, catalog, order, records, storeBuffers, headroom,
                         failure) &&
         rescatStoreRecords(marker, records, storeBuffers, failure) &&
         rescatStoreVersion(marker, hostLibVersion(), failure) &&
         rescatCheckStoredFile(marker, objectFile, failure);
}

// Ends the run after a failure with the library open: closed first.
[[noreturn]] void fatalWithLibrary(const rescatMarker& marker, const rescatFailure& failure) {
  hostError ignored{};
  hostFileClose(marker.file_rescatMarker, &ignored);
  rescatFatal(failure, stream);
}

}  // namespace

void rescatStore(int argc, char** argv) {
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, storeArguments, &failure)) {
    rescatFatal(failure, stream);
  }
  // RESCAT_HEADROOM only changes what the store says of the room; a value
  // that does not parse stops the run before any work.
  rescatHeadroom headroom;
  if (!rescatHeadroomRequested(&headroom, &failure)) {
    rescatFatal(failure, stream);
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
    rescatFatal(failure, stream);
  }
  rescatCatalog* catalog = rescatNewCatalog("rescatStore", &failure);
  if (catalog == nullptr) {
    rescatFatal(failure, stream);
  }
  // Under RESCAT_STRICT an entry that catalogs nothing ends the run before
  // the library is opened.
  rescatEntryList entries;
  catalog->entries_rescatCatalog = &entries;
  if (!rescatCatalogList(argv[3], argc > 4 ? argv[4] : nullptr, catalog, stream, &failure) ||
      !rescatCheckEntries(entries, &failure) ||
      !rescatCheckDuplicates(*catalog, entries, &failure)) {
    rescatFatal(failure, stream);
  }

  rescatMarker marker;
  const rescatSearch search = rescatFindMarker(objectFile, &marker, &failure);
  if (search == rescatSearch::failed) {
    rescatFatal(failure, stream);
  }
  if (search == rescatSearch::notFound) {
    rescatPrintFailure(failure, stream);
  }
  // Without a marker the header words are 0, so this reports actual=0.
  if (marker.createVersion_rescatMarker != hostLibVersion()) {
    rescatFail(&failure, nullptr, "Error: version mismatch actual=%X this=%X in rescatStore\n",
               marker.createVersion_rescatMarker, hostLibVersion());
    if (search == rescatSearch::found) {
      fatalWithLibrary(marker, failure);
    }
    rescatFatal(failure, stream);
  }
  if (search == rescatSearch::notFound) {
    hostExit(RESCAT_FATAL_STATUS);
  }

  if (!storeInto(marker, objectFile, catalog, headroom.set_rescatHeadroom, &failure)) {
    fatalWithLibrary(marker, failure);
  }
  hostError err{};
  if (hostFileClose(marker.file_rescatMarker, &err) < 0) {
    rescatFail(&failure, &err, "Error: Cannot close the target file %s\n", objectFile);
    rescatFatal(failure, stream);
  }
  rescatFreeCatalog(catalog);
}
