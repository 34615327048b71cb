#include "catalog/catalog.h"

#include "host/host_memory.h"

rescatCatalog* rescatNewCatalog(const char* owner, rescatFailure* failure) {
  auto* catalog = static_cast<rescatCatalog*>(hostMemAlloc(sizeof(rescatCatalog)));
  if (catalog == nullptr) {
    rescatFail(failure, nullptr, "Error: SlmMalloc failed in %s\n", owner);
    return nullptr;
  }
  // Admission fills every field of an entry it adds (catalog/admission.h).
  catalog->count_rescatCatalog = 0;
  return catalog;
}

void rescatFreeCatalog(rescatCatalog* catalog) {
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    hostMemFree(catalog->name_rescatCatalog[i]);
  }
  hostMemFree(catalog);
}
