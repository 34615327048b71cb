#include "image/store_image.h"

#include <algorithm>
#include <span>

#include "host/host_version.h"
#include "image/stored_file.h"

// The store version says that the last store ran to its end: it is cleared
// before the first write and set after the last, so a store that is stopped
// anywhere between leaves an image that says so.
bool rescatStoreImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatReplacement* replacement,
                      rescatStoreBuffers& buffers, const rescatSink& sink, rescatFailure* failure) {
  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::span<std::uint32_t> order(buffers.order_rescatStoreBuffers.data(), n);
  const std::span<rescatFR> records(buffers.frs_rescatStoreBuffers.data(), n);
  if (!rescatCheckArray(marker, objectFile, failure) ||
      !rescatOrderNames(catalog, order, failure) ||
      !rescatCheckStoreFit(marker, catalog, order, headroom, failure)) {
    return false;
  }
  // The copy is the library byte for byte, so the marker's places hold in
  // it.
  if (replacement != nullptr && !rescatBeginReplacement(marker, objectFile, replacement, failure)) {
    return false;
  }
  rescatMarker into = marker;
  into.file_rescatMarker = rescatStoredInto(marker, replacement);
  std::fill(records.begin(), records.end(), rescatFR{});
  if (into.storeVersion_rescatMarker != 0 && !rescatStoreVersion(into, 0, failure)) {
    return false;
  }
  std::uint64_t dataStart = 0;
  // The last check is of the library either way: still the file at its
  // name, so that the copy replaces the file it was made from.
  return rescatStoreNames(into, catalog, order, records, buffers, &dataStart, failure) &&
         rescatStoreData(into, dataStart, catalog, order, records, buffers, headroom, sink,
                         failure) &&
         rescatStoreRecords(into, records, buffers, failure) &&
         rescatStoreVersion(into, hostLibVersion(), failure) &&
         rescatCheckStoredFile(marker, objectFile, failure);
}

hostFile* rescatStoredInto(const rescatMarker& marker, const rescatReplacement* replacement) {
  return replacement != nullptr ? replacement->file_rescatReplacement : marker.file_rescatMarker;
}
