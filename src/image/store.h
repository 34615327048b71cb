// The store phase, -s: fills the reserved array of a linked library in place.
//
// Everything that can be known to fail is checked before the first write:
// the marker and the header, that the array lies inside the file, that every
// file can be read, that the count matches the records reserved and that the
// names and the files' present sizes fit.  Then the writes come in this
// order: the names, the store version, the contents file by file in name
// order, and the records last, so that the record area keeps its earlier
// contents until every file has been copied.  Nothing is ever written outside
// the array.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "host/host.h"
#include "image/layout.h"
#include "image/marker.h"

// The mode driver.  Returns when everything was stored; every failure ends
// the process with status 1.
void rescatStore(int argc, char** argv);

// Checks that every cataloged file can be read, then puts order (one catalog
// index per entry) into image order.
void rescatOrderNames(const rescatCatalog* catalog, std::span<std::uint32_t> order);

// The checks that need no write: the file count against the records
// reserved, the names against the array, and the files' present sizes (as
// the walk found them) against the space after the names.
void rescatCheckFit(const rescatMarker& marker, const rescatCatalog* catalog,
                    std::span<const std::uint32_t> order);

// Writes the names in order behind the records and fills each record's name
// offset.  The data start: the offset from SrcOff where the first file goes.
std::uint64_t rescatStoreNames(const rescatMarker& marker, const rescatCatalog* catalog,
                               std::span<const std::uint32_t> order, std::span<rescatFR> records);

// Writes the store version, then every file's contents from dataStart on,
// each padded to 8 bytes, filling the records' offsets and sizes; prints one
// line per file and the two summary lines.
void rescatStoreData(const rescatMarker& marker, std::uint64_t dataStart,
                     const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                     std::span<rescatFR> records);

// Writes the records at SrcOff in one write.
void rescatStoreRecords(const rescatMarker& marker, std::span<const rescatFR> records);
