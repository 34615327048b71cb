// The store phase's work: fills the reserved array of a linked library in
// place.  The mode (driver/mode_store.cc) calls the steps below in order.
//
// Everything that can be known to fail is checked before the first write:
// the marker and the header, that the array lies inside the file, that every
// file can be read, that the count matches the records reserved and that the
// names and the files' present sizes fit.  Then the writes come in this
// order: 0 into the store version (when it is not 0 already), the names, the
// contents file by file in name order, zeros over the rest of the array, the
// records, and the store version last.  Every byte of the array after the
// header is written: the padding after the names and after each file, and
// the room after the last file, hold zeros, so a stored library is a
// function of the tree and the array's size alone, and nothing of an
// earlier store (a removed line, a longer name) stays behind.  So the record area keeps its earlier
// contents until every file has been copied, and "store version = create version" holds exactly
// when the last store ran to its end.  Nothing is ever written outside the array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/limits.h"
#include "diagnostics/messages.h"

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

// The store's large buffers.  They come to about 480 KiB, half of the 1 MiB
// stack that Windows gives a program by default, so the mode keeps them in
// static storage rather than on the stack; that also keeps them out of the
// host's allocations, whose failures are the catalog's to report.  The steps
// use each buffer one at a time.
struct rescatStoreBuffers {
  std::array<std::uint8_t, RESCAT_COPY_BUFFER> copy_rescatStoreBuffers;
  std::array<char, RESCAT_NAME_BUFFER> names_rescatStoreBuffers;
  std::array<std::uint8_t, RESCAT_FR_SIZE * RESCAT_MAX_FILES> records_rescatStoreBuffers;
  std::array<std::uint32_t, RESCAT_MAX_FILES> order_rescatStoreBuffers;
  std::array<rescatFR, RESCAT_MAX_FILES> frs_rescatStoreBuffers;
};

// Every step below gives false on a failure, which failure then holds.

// The header must describe an array that could have been generated and that
// lies wholly inside the file path; every write below stays inside it.
bool rescatCheckArray(const rescatMarker& marker, const char* path, rescatFailure* failure);

// Checks that every cataloged file can be read, then puts order (one catalog
// index per entry) into image order.
bool rescatOrderNames(const rescatCatalog* catalog, std::span<std::uint32_t> order,
                      rescatFailure* failure);

// The checks that need no write (image/fit.h), as the store says them: the
// file count against the records reserved, the names against the array,
// and the files' present sizes (as the walk found them) against the space
// after the names.
// With headroom (RESCAT_HEADROOM set for the store), the same checks, and
// the hint says which failed and by how much.
bool rescatCheckStoreFit(const rescatMarker& marker, const rescatCatalog* catalog,
                         std::span<const std::uint32_t> order, bool headroom,
                         rescatFailure* failure);

// Writes the names in order behind the records, a batch of whole names at a
// time (RESCAT_NAME_BUFFER bytes of buffers), the last batch with the zeros
// that pad the names to 8 bytes, and fills each record's name offset.  A
// failed write names the first name it held.  *dataStart: the offset from
// SrcOff where the first file goes; the library's position is there.
bool rescatStoreNames(const rescatMarker& marker, const rescatCatalog* catalog,
                      std::span<const std::uint32_t> order, std::span<rescatFR> records,
                      rescatStoreBuffers& buffers, std::uint64_t* dataStart,
                      rescatFailure* failure);

// Writes every file's contents from dataStart on, each padded to 8 bytes
// with zeros, and zeros over the rest of the array, filling the records'
// offsets and sizes; prints one line per file and the two summary lines
// (with headroom, a third: the room left) on the sink's messages.  The files follow each other
// without a seek: each padding's write ends where the next file goes.  The
// whole chunks of a file that fit in front of the
// array's end go in one hostFileCopy; what follows them is read
// RESCAT_COPY_BUFFER bytes at a time and written with one write per read,
// and the chunks of a file that would end past the array are refused as if
// the file had been read one chunk at a time.
bool rescatStoreData(const rescatMarker& marker, std::uint64_t dataStart,
                     const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                     std::span<rescatFR> records, rescatStoreBuffers& buffers, bool headroom,
                     const rescatSink& sink, rescatFailure* failure);

// Prints the two summary lines of a store whose data end end bytes after
// SrcOff, count files (with headroom, a third: the room left).
void rescatReportStore(const rescatMarker& marker, std::uint64_t end, std::uint32_t count,
                       bool headroom, const rescatSink& sink);

// Writes version into the header's store version word.
bool rescatStoreVersion(const rescatMarker& marker, std::uint32_t version, rescatFailure* failure);

// Writes the records at SrcOff in one write.
bool rescatStoreRecords(const rescatMarker& marker, std::span<const rescatFR> records,
                        rescatStoreBuffers& buffers, rescatFailure* failure);
