// The store's steps run one at a time, as the store mode runs them: a failure
// is printed on standard output and ends the run.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "image/layout.h"
#include "image/marker.h"

// The marker search: a library that cannot be opened or locked ends the run;
// one without an array says so and gives a marker that is not found.
rescatMarker rescatFindMarkerOrExit(const char* path);

// The fit checks of the store.
void rescatCheckFitOrExit(const rescatMarker& marker, const rescatCatalog* catalog,
                          std::span<const std::uint32_t> order);

// The names; gives the data start.
std::uint64_t rescatStoreNamesOrExit(const rescatMarker& marker, const rescatCatalog* catalog,
                                     std::span<const std::uint32_t> order,
                                     std::span<rescatFR> records);

// The contents.
void rescatStoreDataOrExit(const rescatMarker& marker, std::uint64_t dataStart,
                           const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                           std::span<rescatFR> records);
