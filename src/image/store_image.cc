#include "image/store_image.h"

#include <algorithm>
#include <span>

#include "host/host_version.h"
#include "image/stored_file.h"

bool rescatCheckImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                      rescatFailure* failure) {
  const std::span<std::uint32_t> order(buffers.order_rescatStoreBuffers.data(),
                                       catalog->count_rescatCatalog);
  return rescatCheckArray(marker, objectFile, failure) &&
         rescatOrderNames(catalog, order, failure, buffers.workers_rescatStoreBuffers) &&
         rescatCheckStoreFit(marker, catalog, order, headroom, failure);
}

bool rescatBeginWrites(const rescatMarker& marker, const char* objectFile,
                       rescatReplacement* replacement, rescatMarker* into, rescatFailure* failure) {
  *into = marker;
  if (replacement == nullptr) {
    return true;
  }
  // The copy is the library byte for byte, so the marker's places hold in
  // it.
  if (!rescatBeginReplacement(marker, objectFile, replacement, failure)) {
    return false;
  }
  into->file_rescatMarker = replacement->file_rescatReplacement;
  return true;
}

// The store version says that the last store ran to its end: it is cleared
// before the first write and set after the last, so a store that is stopped
// anywhere between leaves an image that says so.
bool rescatWriteImage(const rescatMarker& marker, const rescatCatalog* catalog, bool headroom,
                      rescatStoreBuffers& buffers, const rescatSink& sink, hostStamp* seen,
                      rescatFailure* failure) {
  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::span<std::uint32_t> order(buffers.order_rescatStoreBuffers.data(), n);
  const std::span<rescatFR> records(buffers.frs_rescatStoreBuffers.data(), n);
  std::fill(records.begin(), records.end(), rescatFR{});
  if (marker.storeVersion_rescatMarker != 0 && !rescatStoreVersion(marker, 0, failure)) {
    return false;
  }
  std::uint64_t dataStart = 0;
  if (!rescatStoreNames(marker, catalog, order, records, buffers, &dataStart, failure)) {
    return false;
  }
  if (seen != nullptr) {
    // The image's file has been written and no file read yet: the file
    // system's time now, for the state that a later store trusts.
    hostError ignored{};
    if (hostFileStamp(marker.file_rescatMarker, seen, &ignored) < 0) {
      *seen = hostStamp{};
    }
  }
  return rescatStoreData(marker, dataStart, catalog, order, records, buffers, headroom, sink,
                         failure) &&
         rescatStoreRecords(marker, records, buffers, failure) &&
         rescatStoreVersion(marker, hostLibVersion(), failure);
}

bool rescatStoreImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatReplacement* replacement,
                      rescatStoreBuffers& buffers, const rescatSink& sink, rescatFailure* failure) {
  // The last check is of the library either way: still the file at its
  // name, so that a copy replaces the file it was made from.
  rescatMarker into;
  return rescatCheckImage(marker, objectFile, catalog, headroom, buffers, failure) &&
         rescatBeginWrites(marker, objectFile, replacement, &into, failure) &&
         rescatWriteImage(into, catalog, headroom, buffers, sink, nullptr, failure) &&
         rescatCheckStoredFile(marker, objectFile, failure);
}

hostFile* rescatStoredInto(const rescatMarker& marker, const rescatReplacement* replacement) {
  return replacement != nullptr ? replacement->file_rescatReplacement : marker.file_rescatMarker;
}
