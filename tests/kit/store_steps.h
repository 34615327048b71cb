// The store's steps run one at a time, each giving the status the store mode
// gives its failure: printed on standard output, then RESCAT_FATAL_STATUS.
// The whole store is rescatStoreImage (image/store_image.h).
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "image/layout.h"
#include "image/marker.h"

// The marker search into *marker: a library that cannot be opened or locked
// fails; one without an array says so and gives 0 with a marker that is not
// found.
int rescatFindMarkerStep(const char* path, rescatMarker* marker);

// The fit checks of the store.
int rescatCheckFitStep(const rescatMarker& marker, const rescatCatalog* catalog,
                       std::span<const std::uint32_t> order);

// The names; *dataStart: the data start.
int rescatStoreNamesStep(const rescatMarker& marker, const rescatCatalog* catalog,
                         std::span<const std::uint32_t> order, std::span<rescatFR> records,
                         std::uint64_t* dataStart);

// The contents.
int rescatStoreDataStep(const rescatMarker& marker, std::uint64_t dataStart,
                        const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                        std::span<rescatFR> records);
