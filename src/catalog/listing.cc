// The listing mode: builds the catalog as the build phases do and prints it.
#include "catalog/listing.h"

#include "catalog/walk.h"
#include "diagnostics/arguments.h"
#include "host/host.h"

namespace {

constexpr const char* argumentNames[] = {"directory list", "extension list"};
constexpr rescatArgSpec listingArguments = {3, argumentNames, 2};

}  // namespace

void rescatDirectory(int argc, char** argv) {
  rescatCheckArguments(argc, argv, listingArguments);
  rescatCatalog* catalog =
      rescatCatalogList(argv[2], argc > 3 ? argv[3] : nullptr, "rescatDirectory");
  rescatPrintCatalog(catalog);
  rescatFreeCatalog(catalog);
}

void rescatPrintCatalog(const rescatCatalog* catalog) {
  hostPrintf("\nThe catalog has %d entries.\n", static_cast<int>(catalog->count_rescatCatalog));
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    // The size is unsigned: files of 2 GiB and more print as what they are.
    hostPrintf("%-10d:%-10u %s\n", static_cast<int>(i), catalog->size_rescatCatalog[i],
               catalog->name_rescatCatalog[i]);
  }
}
