// The order of the names in an image: the order in which the generated
// lookup searches them.
//
// The lookup is a binary search whose comparison reads A-Z as a-z and
// compares bytes as unsigned values (stricmp), so the names must be sorted by
// that comparison, or a name can be present and never found.  Names that
// fold to the same text are ordered by their raw bytes and then kept in
// catalog order, so every run gives one order.  For names without upper-case
// letters this is plain unsigned byte order.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog.h"

// The lookup's comparison: below, at or above 0 as a sorts before, with or
// after b when A-Z count as a-z.
int rescatLookupCompare(const char* a, const char* b);

// True when a sorts before b in the image: by rescatLookupCompare, then by
// unsigned byte value.
bool rescatNameBefore(const char* a, const char* b);

// Puts order, the catalog indices 0 to order.size() - 1, into image order;
// equal names keep their catalog order.  O(n log n).
void rescatSortNames(const rescatCatalog* catalog, std::span<std::uint32_t> order);
