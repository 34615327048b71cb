#include "kit/store_steps.h"

#include "diagnostics/fatal.h"
#include "host/host_console.h"
#include "image/store.h"
#include "kit/step.h"

namespace {

// As large as the store's own, and static for the same reason.
rescatStoreBuffers& storeBuffers() {
  static rescatStoreBuffers buffers;
  return buffers;
}

}  // namespace

int rescatFindMarkerStep(const char* path, rescatMarker* marker) {
  rescatFailure failure;
  const rescatSearch search = rescatFindMarker(path, marker, &failure);
  if (search == rescatSearch::failed) {
    return rescatFailureStatus(failure, HOST_STDOUT);
  }
  if (search == rescatSearch::notFound) {
    rescatPrintFailure(failure, HOST_STDOUT);
  }
  return 0;
}

int rescatCheckFitStep(const rescatMarker& marker, const rescatCatalog* catalog,
                       std::span<const std::uint32_t> order) {
  rescatFailure failure;
  return rescatStepStatus(rescatCheckStoreFit(marker, catalog, order, false, &failure), failure);
}

int rescatStoreNamesStep(const rescatMarker& marker, const rescatCatalog* catalog,
                         std::span<const std::uint32_t> order, std::span<rescatFR> records,
                         std::uint64_t* dataStart) {
  rescatFailure failure;
  return rescatStepStatus(
      rescatStoreNames(marker, catalog, order, records, storeBuffers(), dataStart, &failure),
      failure);
}

int rescatStoreDataStep(const rescatMarker& marker, std::uint64_t dataStart,
                        const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                        std::span<rescatFR> records) {
  rescatFailure failure;
  return rescatStepStatus(rescatStoreData(marker, dataStart, catalog, order, records,
                                          storeBuffers(), false, rescatSink{}, &failure),
                          failure);
}
