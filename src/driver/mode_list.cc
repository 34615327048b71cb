#include "driver/mode_list.h"

#include "catalog/catalog.h"
#include "catalog/listing.h"
#include "catalog/walk.h"
#include "diagnostics/fatal.h"
#include "driver/arguments.h"
#include "host/host_console.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list"};
constexpr rescatArgSpec listingArguments = {3, argumentNames, 2};

// Every message of the mode goes to standard output, with the listing.
constexpr int stream = HOST_STDOUT;

}  // namespace

void rescatDirectory(int argc, char** argv) {
  rescatFailure failure;
  if (!rescatCheckArguments(argc, argv, listingArguments, &failure)) {
    rescatFatal(failure, stream);
  }
  rescatCatalog* catalog = rescatNewCatalog("rescatDirectory", &failure);
  if (catalog == nullptr) {
    rescatFatal(failure, stream);
  }
  if (!rescatCatalogList(argv[2], argc > 3 ? argv[3] : nullptr, catalog, stream, &failure)) {
    rescatFatal(failure, stream);
  }
  rescatPrintCatalog(catalog);
  rescatFreeCatalog(catalog);
}
