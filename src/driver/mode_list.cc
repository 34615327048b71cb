#include "driver/mode_list.h"

#include "catalog/build_catalog.h"
#include "catalog/catalog.h"
#include "catalog/listing.h"
#include "diagnostics/fatal.h"
#include "driver/arguments.h"
#include "host/host_console.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list"};
constexpr rescatArgSpec listingArguments = {3, argumentNames, 2};

// Every message of the mode goes to standard output, with the listing; the
// hints and warnings go to standard error.
constexpr rescatSink sink{HOST_STDOUT, HOST_STDERR};

}  // namespace

int rescatDirectory(int argc, char** argv) {
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, listingArguments, sink, &failure)) {
    return rescatFailureStatus(failure, sink);
  }
  const rescatOwnedCatalog catalog(rescatNewCatalog("rescatDirectory", &failure));
  if (catalog == nullptr) {
    return rescatFailureStatus(failure, sink);
  }
  // The listing shows every file, whatever RESCAT_STRICT says.
  const rescatCatalogRequest request{argv[2], argc > 3 ? argv[3] : nullptr, false, sink};
  if (!rescatBuildCatalog(request, catalog.get(), &failure).ok_rescatCatalogOutcome) {
    return rescatFailureStatus(failure, sink);
  }
  rescatPrintCatalog(catalog.get());
  return 0;
}
