// The store phase, -s: fills the reserved array of a linked library in place.
//
// Everything that can be known to fail is checked before the first write:
// the marker and the header, that the array lies inside the file, that every
// file can be read, that the count matches the records reserved and that the
// names and the files' present sizes fit.  Then the writes come in this
// order: 0 into the store version (when it is not 0 already), the names, the
// contents file by file in name order, the records, and the store version
// last.  So the record area keeps its earlier contents until every file has
// been copied, and "store version = create version" holds exactly when the
// last store ran to its end.  Nothing is ever written outside the array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "host/host.h"
#include "image/layout.h"
#include "image/marker.h"

// The space check's unit: a file's data is checked against the end of the
// array at the end of each 2048-byte chunk, counted from its first byte.
inline constexpr std::size_t RESCAT_SPACE_CHUNK = 2048;
// The data files are read this many bytes at a time where they are read
// (the host's read-and-write copy too): a whole number of chunks, so that
// every read ends where a chunk does.
inline constexpr std::size_t RESCAT_COPY_BUFFER = 256 * 1024;
// The names are gathered into a buffer of this size and written when the
// next name would not fit: whole names only, so a long list takes few writes.
inline constexpr std::size_t RESCAT_NAME_BUFFER = 64 * 1024;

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

// Writes the names in order behind the records, a buffer of whole names at a
// time, and fills each record's name offset.  A failed write names the first
// name it held.  The data start: the offset from SrcOff where the first file
// goes.
std::uint64_t rescatStoreNames(const rescatMarker& marker, const rescatCatalog* catalog,
                               std::span<const std::uint32_t> order, std::span<rescatFR> records);

// Writes every file's contents from dataStart on,
// each padded to 8 bytes, filling the records' offsets and sizes; prints one
// line per file and the two summary lines.  The whole chunks of a file that
// fit in front of the array's end go in one hostFileCopy; what follows them
// is read RESCAT_COPY_BUFFER bytes at a time and written with one write per
// read, and the chunks of a file that would end past the array are refused
// as if the file had been read one chunk at a time.
void rescatStoreData(const rescatMarker& marker, std::uint64_t dataStart,
                     const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                     std::span<rescatFR> records);

// Writes version into the header's store version word.
void rescatStoreVersion(const rescatMarker& marker, std::uint32_t version);

// Writes the records at SrcOff in one write.
void rescatStoreRecords(const rescatMarker& marker, std::span<const rescatFR> records);
