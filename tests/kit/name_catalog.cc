/*
 * Fills a zeroed catalog block with pointers into strings that the object itself owns.
 */
#include "kit/name_catalog.h"

#include <cstdlib>
#include <utility>

rescatNameCatalog::rescatNameCatalog(std::vector<std::string> names) : names(std::move(names)) {
  catalog = static_cast<rescatCatalog*>(std::calloc(1, sizeof(rescatCatalog)));
  // The member is named through this because the parameter of the same name has been moved from.
  for (std::string& name : this->names) {
    catalog->name_rescatCatalog[catalog->count_rescatCatalog++] = name.data();
  }
}

rescatNameCatalog::~rescatNameCatalog() {
  std::free(catalog);
}
