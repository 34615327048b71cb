#include "kit/store_steps.h"

#include "diagnostics/fatal.h"
#include "host/host_console.h"
#include "image/store.h"
#include "kit/step.h"

namespace {

// As large as the store's own, and static for the same reason.
rescatStoreBuffers buffers;

}  // namespace

rescatMarker rescatFindMarkerOrExit(const char* path) {
  rescatMarker marker;
  rescatFailure failure;
  const rescatSearch search = rescatFindMarker(path, &marker, &failure);
  if (search == rescatSearch::failed) {
    rescatFatal(failure, HOST_STDOUT);
  }
  if (search == rescatSearch::notFound) {
    rescatPrintFailure(failure, HOST_STDOUT);
  }
  return marker;
}

void rescatCheckFitOrExit(const rescatMarker& marker, const rescatCatalog* catalog,
                          std::span<const std::uint32_t> order) {
  rescatFailure failure;
  rescatOrExit(rescatCheckStoreFit(marker, catalog, order, false, &failure), failure);
}

std::uint64_t rescatStoreNamesOrExit(const rescatMarker& marker, const rescatCatalog* catalog,
                                     std::span<const std::uint32_t> order,
                                     std::span<rescatFR> records) {
  rescatFailure failure;
  std::uint64_t dataStart = 0;
  rescatOrExit(rescatStoreNames(marker, catalog, order, records, buffers, &dataStart, &failure),
               failure);
  return dataStart;
}

void rescatStoreDataOrExit(const rescatMarker& marker, std::uint64_t dataStart,
                           const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                           std::span<rescatFR> records) {
  rescatFailure failure;
  rescatOrExit(
      rescatStoreData(marker, dataStart, catalog, order, records, buffers, false, &failure),
      failure);
}
