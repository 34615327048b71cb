#include "catalog/catalog.h"

#include "host/host.h"

void rescatFreeCatalog(rescatCatalog* catalog) {
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    hostMemFree(catalog->name_rescatCatalog[i]);
  }
  hostMemFree(catalog);
}
