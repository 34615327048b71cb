#include "catalog/listing.h"

#include "host/host_console.h"

void rescatPrintCatalog(const rescatCatalog* catalog) {
  hostPrintf("\nThe catalog has %d entries.\n", static_cast<int>(catalog->count_rescatCatalog));
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    // The size is unsigned: files of 2 GiB and more print as what they are.
    hostPrintf("%-10d:%-10u %s\n", static_cast<int>(i), catalog->size_rescatCatalog[i],
               catalog->name_rescatCatalog[i]);
  }
}
