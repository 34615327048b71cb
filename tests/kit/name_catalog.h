// A catalog of names for the steps that take one directly (the name sort,
// the store's steps): the test keeps the texts, and the catalog is a block
// of its own, freed with it.  The names need not be files.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog.h"

struct rescatNameCatalog {
  explicit rescatNameCatalog(std::vector<std::string> names);
  ~rescatNameCatalog();
  rescatNameCatalog(const rescatNameCatalog&) = delete;
  rescatNameCatalog& operator=(const rescatNameCatalog&) = delete;

  std::vector<std::string> names;  // what name_rescatCatalog points into
  rescatCatalog* catalog;          // count_rescatCatalog names, sizes 0
};
