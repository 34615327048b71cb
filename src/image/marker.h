// The marker search: finds the reserved array in a linked library file by
// the 16 bytes that open it, and reads the header that follows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "diagnostics/failure.h"
#include "host/host_error.h"
#include "host/host_file.h"

// The search reads the library front to back in chunks of this size, after
// a first read of RESCAT_SEARCH_FIRST bytes: a small library, or one whose
// array lies near its start, costs one short read.
inline constexpr std::size_t RESCAT_SEARCH_CHUNK = 256 * 1024;
inline constexpr std::size_t RESCAT_SEARCH_FIRST = 2048;
// The first bytes of the file that a scan keeps, for what the file's own
// headers say (image/library_sections.h) without another read.
inline constexpr std::size_t RESCAT_FILE_HEAD = 64;
static_assert(RESCAT_FILE_HEAD <= RESCAT_SEARCH_FIRST);

// What a scan of an open file found: the first marker that a whole header
// follows.  position and header are meaningful only when found is set.
struct rescatMarkerScan {
  bool found_rescatMarkerScan = false;
  bool readFailed_rescatMarkerScan = false;                // a read failed (err holds its record)
  std::uint64_t position_rescatMarkerScan = 0;             // the marker's first byte in the file
  std::array<std::uint32_t, 4> header_rescatMarkerScan{};  // the header words, RESCAT_HDR_*
  // The first bytes the scan read (the file's first, for a scan from its
  // start): RESCAT_FILE_HEAD, or all there were.
  std::array<std::uint8_t, RESCAT_FILE_HEAD> head_rescatMarkerScan{};
  std::size_t headLength_rescatMarkerScan = 0;
};

// Reads file from its current position (its start, for a file just opened)
// to the end or to the first marker that a whole header follows, and takes
// that header.  A failed read ends the scan as the end of the file does,
// with readFailed set.  Prints nothing, ends nothing and never writes; the
// file stays open, its position somewhere behind what was read.
rescatMarkerScan rescatScanMarker(hostFile* file, hostError* err);

// The arrays behind the first: each further marker that a whole header
// follows, looked for behind the array in front of it (its 4 x ARRSIZE
// bytes from its marker, or only its marker and header when ARRSIZE says
// less than an array's least), so that the bytes stored in an array are
// never taken for another.
inline constexpr std::size_t RESCAT_OTHER_ARRAYS_SHOWN = 8;
struct rescatOtherArrays {
  std::uint32_t count_rescatOtherArrays = 0;  // found behind the first
  bool readFailed_rescatOtherArrays = false;  // a read or seek failed (err holds its record)
  // The markers' first bytes and ARRSIZE words of the first ones found.
  std::array<std::uint64_t, RESCAT_OTHER_ARRAYS_SHOWN> positions_rescatOtherArrays{};
  std::array<std::uint32_t, RESCAT_OTHER_ARRAYS_SHOWN> arrSizes_rescatOtherArrays{};
};

// Scans file behind the array whose marker lies at first and whose header
// says arrSize words, to its end, for further arrays.  Prints nothing and
// never writes; the file's position is left anywhere.
rescatOtherArrays rescatScanOtherArrays(hostFile* file, std::uint64_t first, std::uint32_t arrSize,
                                        hostError* err);

// What the search found.  Every field but found is meaningful only when found
// is set; the three header words are 0 otherwise.
struct rescatMarker {
  bool found_rescatMarker = false;
  std::uint64_t records_rescatMarker = 0;  // file position of SrcOff: the marker's + 32
  hostFile* file_rescatMarker = nullptr;   // the library, open for update; the caller closes it
  std::uint32_t createVersion_rescatMarker = 0;  // header word 0
  std::uint32_t storeVersion_rescatMarker = 0;   // header word 1
  std::uint32_t numFiles_rescatMarker = 0;       // header word 2
  std::uint32_t arrSize_rescatMarker = 0;        // header word 3, in words
  // The file's first bytes, as the search read them: RESCAT_FILE_HEAD, or
  // all there were.
  std::array<std::uint8_t, RESCAT_FILE_HEAD> head_rescatMarker{};
  std::size_t headLength_rescatMarker = 0;
};

// How a search ended.
enum class rescatSearch : int {
  found,     // the marker holds the array, the library open for update
  notFound,  // no array: failure holds what to say, and the store goes on to its version check
  failed,    // the library cannot be opened or locked: failure holds why
};

// Opens path for update, waits for its lock (another store's run ends first)
// and finds the first marker that a complete header follows.  A library that
// cannot be opened fails with "Error: can't write to <path>" and the record,
// one that cannot be locked with "Error: Cannot lock the target file <path>"
// and the record, the file closed.  Without a marker the file is closed and
// failure holds "Error: marker not found in <path>" and a hint.  A read that
// fails fails the search with "Error: Cannot read the target file <path>"
// and the record, and a library that holds more than one array (a library
// carries one image) with a line that says how many and where; the file
// closed.  The file is never written.  The scan is rescatScanMarker's, then
// rescatScanOtherArrays'.
rescatSearch rescatFindMarker(const char* path, rescatMarker* marker, rescatFailure* failure);

// How often rescatFindCurrentMarker finds the library replaced before it
// gives up: each time another store ran to its end meanwhile.
inline constexpr int RESCAT_MOST_REPLACED = 100;

// rescatFindMarker on path, and again while the file it locked is no longer
// the file at path (hostFileIdentity, hostPathIdentity): a store that
// replaced the library (RESCAT_REPLACE) while this one waited for the lock
// left it holding the old file, whose name is gone, and a store into that
// would reach no one.  The outcome of the last rescatFindMarker; failed,
// the file closed, with "Error: Cannot read the status of the target file
// <path>" and the record when an identity cannot be had, or "Error: The
// target file <path> was replaced 100 times while this store waited for its
// lock".
rescatSearch rescatFindCurrentMarker(const char* path, rescatMarker* marker,
                                     rescatFailure* failure);
