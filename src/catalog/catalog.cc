#include "catalog/catalog.h"

#include "diagnostics/fatal.h"
#include "host/host.h"

rescatCatalog* rescatNewCatalog(const char* owner) {
  auto* catalog = static_cast<rescatCatalog*>(hostMemAlloc(sizeof(rescatCatalog)));
  if (catalog == nullptr) {
    rescatFatal(nullptr, "Error: SlmMalloc failed in %s\n", owner);
  }
  catalog->count_rescatCatalog = 0;
  catalog->dirs_rescatCatalog = nullptr;
  return catalog;
}

void rescatFreeCatalog(rescatCatalog* catalog) {
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    hostMemFree(catalog->name_rescatCatalog[i]);
  }
  hostMemFree(catalog);
}
