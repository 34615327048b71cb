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
         rescatOrderNames(catalog, order, failure) &&
         rescatCheckStoreFit(marker, catalog, order, headroom, failure);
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
    // The library has been written and no file read yet: the file system's
    // time now, for the state that a later store trusts.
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
                      const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                      const rescatSink& sink, rescatFailure* failure) {
  return rescatCheckImage(marker, objectFile, catalog, headroom, buffers, failure) &&
         rescatWriteImage(marker, catalog, headroom, buffers, sink, nullptr, failure) &&
         rescatCheckStoredFile(marker, objectFile, failure);
}
