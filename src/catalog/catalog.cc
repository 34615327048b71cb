#include "catalog/catalog.h"

#include "host/host_memory.h"

rescatCatalog* rescatNewCatalog(const char* owner, rescatFailure* failure) {
  auto* catalog = static_cast<rescatCatalog*>(hostMemAlloc(sizeof(rescatCatalog)));
  if (catalog == nullptr) {
    rescatFail(failure, nullptr, "Error: SlmMalloc failed in %s\n", owner);
    return nullptr;
  }
  catalog->count_rescatCatalog = 0;
  for (hostDirStatus& status : catalog->status_rescatCatalog) {
    status.known_hostDirStatus = false;
  }
  return catalog;
}

void rescatFreeCatalog(rescatCatalog* catalog) {
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    hostMemFree(catalog->name_rescatCatalog[i]);
  }
  hostMemFree(catalog);
}
