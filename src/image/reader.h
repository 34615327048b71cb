// The image reader: the image of a built library file, read and checked
// without loading or running the file.
//
// The file is opened read-only and never locked or written.  The reader
// finds the array with the marker search's scan (the first marker that a
// whole header follows), then seeks and reads only what it needs, every
// read inside the file: the records in one read, the names through a window
// of RESCAT_READER_WINDOW bytes, each name into a buffer of
// RESCAT_MAX_FILENAME bytes, the contents in the caller's buffers.  Nothing
// it reads is used before it is checked, and nothing ends the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "diagnostics/limits.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/layout.h"
#include "image/marker.h"

// The window through which names are read: room for the longest name, and
// for many short ones in a row.
inline constexpr std::size_t RESCAT_READER_WINDOW = 64 * 1024;
static_assert(RESCAT_READER_WINDOW >= RESCAT_MAX_FILENAME);
// The records, read in one piece when the first one is asked for.
inline constexpr std::size_t RESCAT_READER_RECORDS = RESCAT_FR_SIZE * RESCAT_MAX_FILES;

// What the header and the array say of the image's history.
enum class rescatImageState : int {
  stored,        // the store version equals the create version
  generated,     // store version 0, every byte after the header 0: never stored
  incomplete,    // store version 0, some byte after the header not 0
  otherVersion,  // another nonzero store version
};

// "stored", "generated, never stored", "incomplete store", "stored by another
// version".
const char* rescatStateText(rescatImageState state);

// An open image.  Large (the window and the records are in it): keep one in
// static storage.
struct rescatImage {
  hostFile* file_rescatImage = nullptr;  // the library, open read-only
  std::uint64_t fileSize_rescatImage = 0;
  std::uint64_t marker_rescatImage = 0;         // the marker's first byte in the file
  std::uint32_t createVersion_rescatImage = 0;  // header word 0
  std::uint32_t storeVersion_rescatImage = 0;   // header word 1
  std::uint32_t numFiles_rescatImage = 0;       // header word 2
  std::uint32_t arrSize_rescatImage = 0;        // header word 3, in words
  // The file's first bytes, as the marker scan read them: RESCAT_FILE_HEAD,
  // or all there were.
  std::array<std::uint8_t, RESCAT_FILE_HEAD> head_rescatImage{};
  std::size_t headLength_rescatImage = 0;
  // The bytes of the array, from the marker, that can be read: 4 x ARRSIZE,
  // cut at the end of the file; never less than marker and header.
  std::uint64_t extent_rescatImage = 0;
  rescatImageState state_rescatImage = rescatImageState::generated;
  // After a failed read: the host's record, or a cleared one with cut set
  // when the file ended before the bytes it had when it was opened.
  hostError error_rescatImage{};
  bool cut_rescatImage = false;
  std::uint64_t windowStart_rescatImage = 0;  // the window's first byte, from the marker
  std::size_t windowLength_rescatImage = 0;   // 0: the window holds nothing
  std::array<std::uint8_t, RESCAT_READER_WINDOW> window_rescatImage;
  std::uint32_t recordsRead_rescatImage = 0;  // the records that records holds
  bool recordsLoaded_rescatImage = false;
  std::array<std::uint8_t, RESCAT_READER_RECORDS> records_rescatImage;
};

// rescatOpenImage's results.
inline constexpr int RESCAT_IMAGE_OPEN = 0;
inline constexpr int RESCAT_IMAGE_NO_ARRAY = 1;     // no marker that a whole header follows
inline constexpr int RESCAT_IMAGE_UNREADABLE = -1;  // error_rescatImage says why

// Opens path read-only, finds the array, takes the header and works out the
// state (for a store version of 0 by reading the array's bytes after the
// header, up to the first that is not 0).  RESCAT_IMAGE_OPEN leaves the file
// open for rescatCloseImage; the other results close it.
int rescatOpenImage(const char* path, rescatImage* image);

// Closes the file of an open image.
void rescatCloseImage(rescatImage* image);

// Reads count bytes of the array at position (from the marker) into buffer,
// which must lie inside the extent.  False when it cannot be read (see
// error_rescatImage and cut_rescatImage).
bool rescatReadAt(rescatImage* image, std::uint64_t position, void* buffer, std::size_t count);

// One finding of the checks: which part of the image, which number, why.
enum class rescatFindingKind : int {
  arraySize,         // ARRSIZE outside 8 to RESCAT_MAX_IMAGE_BYTES / 4 words
  arrayPastFile,     // the array runs past the end of the file
  tooManyFiles,      // NUMFILES above RESCAT_MAX_FILES
  recordsPastArray,  // the NUMFILES records do not fit in the array
  dataUnaligned,     // a data offset that is not a multiple of 8
  dataInRecords,     // a data offset inside the records
  dataPastArray,     // offset + size past the end of the array
  nameOutside,       // a name offset outside the name area
  nameNotFirst,      // the first record's name does not open the name area
  nameUnterminated,  // no terminator before the end of the array
  nameTooLong,       // no terminator in the RESCAT_MAX_FILENAME bytes a path can have
  nameOrder,         // a name that sorts before the one in front of it
};

struct rescatImageFinding {
  rescatFindingKind kind_rescatImageFinding = rescatFindingKind::arraySize;
  std::int64_t record_rescatImageFinding = -1;      // the record's index; -1 for the header
  std::uint64_t values_rescatImageFinding[3] = {};  // the numbers the text names, by kind
};

// The finding as one line of text without its line end, cut to fit size
// bytes: "header word 3 (ARRSIZE) is ...", "record 4: name offset (word 1) ...".
void rescatFormatFinding(const rescatImageFinding& finding, char* buffer, std::size_t size);

// The checks of a stored image's header: ARRSIZE a possible size, the array
// inside the file, NUMFILES at most RESCAT_MAX_FILES and its records inside
// the array.  Writes up to 4 findings into findings (4 entries) and gives their
// number: 0 when the header passes.
int rescatCheckHeader(const rescatImage& image, rescatImageFinding* findings);

// The records that a step through the image visits: NUMFILES, but no more
// than lie inside the extent and no more than RESCAT_MAX_FILES.
std::uint32_t rescatRecordCount(const rescatImage& image);

// A step through the records in record order.  Large (two name buffers):
// keep one in static storage.  Start it with rescatStartRecords.
struct rescatRecordCursor {
  std::uint32_t next_rescatRecordCursor = 0;   // the index of the next record to visit
  std::uint32_t index_rescatRecordCursor = 0;  // the record at hand
  rescatFR record_rescatRecordCursor{};
  bool named_rescatRecordCursor = false;      // name holds the record's name
  std::size_t length_rescatRecordCursor = 0;  // its length, without the terminator
  char name_rescatRecordCursor[RESCAT_MAX_FILENAME];
  // The last name that passed the checks, for the order check.
  bool hasPrevious_rescatRecordCursor = false;
  std::uint32_t previousIndex_rescatRecordCursor = 0;
  char previous_rescatRecordCursor[RESCAT_MAX_FILENAME];
};

void rescatStartRecords(rescatRecordCursor* cursor);

// rescatNextRecord's results.
inline constexpr int RESCAT_STEP_END = 0;      // no record left
inline constexpr int RESCAT_STEP_RECORD = 1;   // the record at hand is in the cursor
inline constexpr int RESCAT_STEP_FINDING = 2;  // the record at hand failed a check: *finding
inline constexpr int RESCAT_STEP_FAILED = -1;  // a read failed: error_rescatImage

// Takes the next record.  checked: the checks of a stored image, in this
// order: the data offset a multiple of 8, behind the records, with offset +
// size inside the array (in 64 bits); the name offset inside the name area
// (behind the records, the first record's name opening it), its terminator
// inside the array and in the first RESCAT_MAX_FILENAME bytes; the name not
// before the last one that passed (rescatNameBefore).  A record that fails
// one is never followed further.  Not checked: the record as it lies, its
// name (up to RESCAT_MAX_FILENAME - 1 bytes) when its terminator can be
// found inside the extent.
int rescatNextRecord(rescatImage* image, rescatRecordCursor* cursor, bool checked,
                     rescatImageFinding* finding);

// Reads the name at offset (from SrcOff) into name (RESCAT_MAX_FILENAME
// bytes), looking for its terminator no further than the extent.  1 with
// *length set, 0 when no terminator lies in reach (*tooLong set when the
// RESCAT_MAX_FILENAME bytes ran out first), -1 when a read failed.
int rescatReadName(rescatImage* image, std::uint64_t offset, char* name, std::size_t* length,
                   bool* tooLong);

// The record at index (below rescatRecordCount), as it lies: false when the
// records cannot be read (error_rescatImage and cut_rescatImage say why).
bool rescatReadRecord(rescatImage* image, std::uint32_t index, rescatFR* record);
