#include "catalog/catalog.h"

#include "host/host.h"

rescatCatalog* rescatNewCatalog(const char* owner) {
  auto* catalog = static_cast<rescatCatalog*>(hostMemAlloc(sizeof(rescatCatalog)));
  if (catalog == nullptr) {
    hostPrintf("Error: SlmMalloc failed in %s\n", owner);
    hostExit(1);
  }
  catalog->count_rescatCatalog = 0;
  return catalog;
}

void rescatFreeCatalog(rescatCatalog* catalog) {
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    hostMemFree(catalog->name_rescatCatalog[i]);
  }
  hostMemFree(catalog);
}
