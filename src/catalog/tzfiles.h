// The two time zone files that the special list entry stands for, cataloged
// under their paths relative to ZENTRA_HOME.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// The size of each buffer that rescatTzFileName fills.
inline constexpr std::size_t RESCAT_TZ_PART = 255;

// The time zone file n (HOST_TZ_SMALL, HOST_TZ_LARGE): its directory relative
// to ZENTRA_HOME and its base name (RESCAT_TZ_PART-byte buffers), and its
// size.  False when the file cannot be located or lies outside ZENTRA_HOME;
// failure's hints then say what was tried and, when neededBy is not null,
// the line it holds: what needs the file.
bool rescatTzFileName(int n, char* directory, char* baseName, std::uint32_t* size,
                      const char* neededBy, rescatFailure* failure);

// Catalogs the small, then the large time zone file.
bool rescatAddTzFiles(rescatCatalog* catalog, const char* neededBy, rescatFailure* failure);
