// Which files grew since a library was stored: what the store's space hint
// names when the files no longer fit, rather than the file that happens to
// come last.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/catalog.h"
#include "image/marker.h"

// A cataloged file that is larger now than the library holds it.
struct rescatGrownFile {
  std::uint32_t index_rescatGrownFile;  // in the catalog
  std::uint64_t was_rescatGrownFile;    // the size the library's record gives
  std::uint64_t now_rescatGrownFile;    // the size the walk found
};

// The files of catalog, in order (image order), that are larger than the
// record of the same name in the library that marker found says.  Empty
// when the library holds no stored image (its store version is 0 or not its
// create version), when its records or names do not lie in the array, or
// when it cannot be read.  Reads the library, never writes it; the file's
// position is left anywhere.
std::vector<rescatGrownFile> rescatGrownFiles(const rescatMarker& marker,
                                              const rescatCatalog* catalog,
                                              std::span<const std::uint32_t> order);
