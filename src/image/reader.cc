/*
 * Opens a linked library for reading only, finds its array through rescatScanMarker and hands out
 * header, records and names, on request checking them against the rules the lookup relies on.
 * rescatOpenImage has to succeed first: it sets the extent, the number of bytes from the marker
 * that later reads stay within. Names and the scan for set bytes go through one window buffer,
 * while the records are loaded whole on first use. A record walk begins with rescatStartRecords,
 * then calls rescatNextRecord until it reports the end. What is wrong with the data comes back as
 * a finding, what is wrong with a read as the image's error or cut flag.
 */
#include "image/reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/host_error.h"
#include "host/host_file.h"
#include "image/marker.h"
#include "image/name_order.h"

namespace {

// The smallest and the largest array an image can have, in words.
constexpr std::uint64_t minimumWords = RESCAT_SRC_OFF / 4;
// RESCAT_SRC_OFF is 32, the 16 marker bytes and four header words, so the least array is 8 words:
// a header with no records behind it.
constexpr std::uint64_t maximumWords = RESCAT_MAX_IMAGE_BYTES / 4;

// The array's length in bytes as the header gives it.
std::uint64_t arrayBytes(const rescatImage& image) {
  // Widened before the multiplication: 0x40000000 words are 4 GiB, which 32 bits would wrap to 0.
  return 4 * std::uint64_t{image.arrSize_rescatImage};
}

// Where the record checks take the array to end, from the marker: the
// header's array, as far as the file holds it.
std::uint64_t checkedEnd(const rescatImage& image) {
  return std::min(arrayBytes(image), image.extent_rescatImage);
}

// The offset from SrcOff where the name area begins: behind the NUMFILES
// records.
std::uint64_t namesStart(const rescatImage& image) {
  // Uses the header's own count, not the capped one of rescatRecordCount, because the names lie
  // where the header says the records end. The 64-bit product cannot wrap for any 32-bit count.
  return RESCAT_FR_SIZE * std::uint64_t{image.numFiles_rescatImage};
}

// Both are reset together, so that after a failure cut alone means the file ended early and a
// filled error means the host refused.
void clearError(rescatImage* image) {
  image->error_rescatImage = hostError{};
  image->cut_rescatImage = false;
}

// Seeks to position (from the marker) and reads count bytes; a short read
// is the file's end arriving early.
bool readDirect(rescatImage* image, std::uint64_t position, void* buffer, std::size_t count) {
  // Cleared first, so a failure is never explained by what an earlier read left behind.
  clearError(image);
  const auto at = static_cast<std::int64_t>(image->marker_rescatImage + position);
  // Every read seeks for itself; nothing here depends on where the last read or the marker scan
  // left the file position.
  if (hostFileSeek(image->file_rescatImage, HOST_SEEK_SET, at, &image->error_rescatImage) != 0) {
    return false;
  }
  const int got = hostFileRead(image->file_rescatImage, buffer, count, &image->error_rescatImage);
  if (got < 0) {
    return false;
  }
  // got is not negative here, so the cast keeps its value. The buffer may be partly filled when
  // this fails, and its contents must not be used.
  if (static_cast<std::size_t>(got) != count) {
    image->cut_rescatImage = true;
    return false;
  }
  return true;
}

// Makes the window hold [position, position + count) of the array, count no
// more than the window, position + count inside the extent.  A window that
// misses part of it is filled again from position on, as far as the window
// and the extent allow.
bool cover(rescatImage* image, std::uint64_t position, std::size_t count) {
  // The caller keeps position below the extent; past it, the subtraction below would wrap and ask
  // for a full window behind the array.
  const std::uint64_t start = image->windowStart_rescatImage;
  if (image->windowLength_rescatImage > 0 && position >= start &&
      position + count <= start + image->windowLength_rescatImage) {
    return true;
  }
  // Fills as much as fits, not just count bytes, so that names stored close together are served by
  // one read.
  const auto length = static_cast<std::size_t>(
      std::min<std::uint64_t>(RESCAT_READER_WINDOW, image->extent_rescatImage - position));
  // Marked empty before the read, since a failed read may have overwritten part of the buffer; the
  // old start and length would then vouch for bytes that are gone.
  image->windowLength_rescatImage = 0;
  if (!readDirect(image, position, image->window_rescatImage.data(), length)) {
    return false;
  }
  image->windowStart_rescatImage = position;
  image->windowLength_rescatImage = length;
  return true;
}

// Valid only for a position that cover has just accepted, and only until the next cover, which may
// refill the buffer.
const std::uint8_t* windowAt(const rescatImage& image, std::uint64_t position) {
  return image.window_rescatImage.data() + (position - image.windowStart_rescatImage);
}

// Reads the array after the header, a window at a time, up to the first
// byte that is not 0.  1 when there is one, 0 when every byte is 0, -1 when
// a read failed.
int anyByteSet(rescatImage* image) {
  // Starts behind the header, whose marker is not zero. With an extent of just 32 bytes the loop
  // does not run and the answer is 0.
  for (std::uint64_t at = RESCAT_SRC_OFF; at < image->extent_rescatImage;) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(RESCAT_READER_WINDOW, image->extent_rescatImage - at));
    // count is exactly what cover would load from here, so each pass costs at most one read and at
    // + count never exceeds the extent.
    if (!cover(image, at, count)) {
      return -1;
    }
    const std::uint8_t* bytes = windowAt(*image, at);
    if (std::any_of(bytes, bytes + count, [](std::uint8_t byte) { return byte != 0; })) {
      return 1;
    }
    at += count;
  }
  return 0;
}

// Findings about the header pass -1 as record. The meaning of a, b and c depends on the kind, and
// rescatFormatFinding reads them back in the same order.
rescatImageFinding findingOf(rescatFindingKind kind, std::int64_t record, std::uint64_t a,
                             std::uint64_t b = 0, std::uint64_t c = 0) {
  rescatImageFinding finding;
  finding.kind_rescatImageFinding = kind;
  finding.record_rescatImageFinding = record;
  finding.values_rescatImageFinding[0] = a;
  finding.values_rescatImageFinding[1] = b;
  finding.values_rescatImageFinding[2] = c;
  return finding;
}

// The checks of one record's data and name offsets that need no read.
bool checkOffsets(const rescatImage& image, std::uint32_t index, const rescatFR& record,
                  rescatImageFinding* finding) {
  // Offsets in a record count from SrcOff, so both limits do too. The subtraction for end cannot
  // wrap: a record is only handed out when the extent has room for it behind the header, and then
  // the array is longer than 32 bytes as well.
  const std::uint64_t records = namesStart(image);
  // From SrcOff: where the array ends for the checks.
  const std::uint64_t end = checkedEnd(image) - RESCAT_SRC_OFF;
  const std::uint64_t offset = record.offset_rescatFR;
  const std::uint64_t size = record.size_rescatFR;
  const std::uint64_t name = record.name_rescatFR;
  // Only the first broken rule is reported. The sum of offset and size is taken in 64 bits, so two
  // large words cannot wrap to a small end. With end at 100, offset 96 and size 4 pass and size 5
  // does not; an empty file may even start at end, but a name may not, as it needs at least its
  // terminator.
  if (offset % 8 != 0) {
    *finding = findingOf(rescatFindingKind::dataUnaligned, index, offset);
  } else if (offset < records) {
    *finding = findingOf(rescatFindingKind::dataInRecords, index, offset, records);
  } else if (offset + size > end) {
    *finding = findingOf(rescatFindingKind::dataPastArray, index, offset, size, end);
  } else if (name < records || name >= end) {
    *finding = findingOf(rescatFindingKind::nameOutside, index, name, records, end);
  } else if (index == 0 && name != records) {
    *finding = findingOf(rescatFindingKind::nameNotFirst, index, name, records);
  } else {
    return true;
  }
  return false;
}

}  // namespace

// otherVersion leaves the switch and shares the final return with any value outside the
// enumeration, so the result is never null.
const char* rescatStateText(rescatImageState state) {
  switch (state) {
    case rescatImageState::stored:
      return "stored";
    case rescatImageState::generated:
      return "generated, never stored";
    case rescatImageState::incomplete:
      return "incomplete store";
    case rescatImageState::otherVersion:
      break;
  }
  return "stored by another version";
}

// Returns RESCAT_IMAGE_OPEN with the file held by image, to be released with rescatCloseImage. On
// any other result the file is closed already and file is null.
int rescatOpenImage(const char* path, rescatImage* image) {
  image->file_rescatImage = nullptr;
  image->windowLength_rescatImage = 0;
  image->recordsRead_rescatImage = 0;
  image->recordsLoaded_rescatImage = false;
  clearError(image);
  hostFile* file = hostFileOpen(path, HOST_FILE_READ, &image->error_rescatImage);
  if (file == nullptr) {
    return RESCAT_IMAGE_UNREADABLE;
  }
  const std::int64_t size = hostFileSize(file, &image->error_rescatImage);
  if (size < 0) {
    // Closing gets a record of its own, so that it cannot overwrite the reason for the failure in
    // image's error.
    hostError ignored{};
    hostFileClose(file, &ignored);
    return RESCAT_IMAGE_UNREADABLE;
  }
  const rescatMarkerScan scan = rescatScanMarker(file, &image->error_rescatImage);
  if (!scan.found_rescatMarkerScan) {
    hostError ignored{};
    hostFileClose(file, &ignored);
    // A failed read also ends the scan without a marker, so readFailed has to be asked before
    // saying that the library has no array.
    return scan.readFailed_rescatMarkerScan ? RESCAT_IMAGE_UNREADABLE : RESCAT_IMAGE_NO_ARRAY;
  }
  // From here on image owns the file, and a later failure must go through rescatCloseImage.
  image->file_rescatImage = file;
  image->fileSize_rescatImage = static_cast<std::uint64_t>(size);
  image->marker_rescatImage = scan.position_rescatMarkerScan;
  image->createVersion_rescatImage = scan.header_rescatMarkerScan[RESCAT_HDR_CREATE_VERSION];
  image->storeVersion_rescatImage = scan.header_rescatMarkerScan[RESCAT_HDR_STORE_VERSION];
  image->numFiles_rescatImage = scan.header_rescatMarkerScan[RESCAT_HDR_NUMFILES];
  image->arrSize_rescatImage = scan.header_rescatMarkerScan[RESCAT_HDR_ARRSIZE];
  image->head_rescatImage = scan.head_rescatMarkerScan;
  image->headLength_rescatImage = scan.headLength_rescatMarkerScan;
  // The scan read the whole header, so the file holds at least that much
  // behind the marker, even if its size was taken before it grew.
  const std::uint64_t inFile = image->fileSize_rescatImage > image->marker_rescatImage
                                   ? image->fileSize_rescatImage - image->marker_rescatImage
                                   : 0;
  // An array said to have 4000 bytes, with 3000 left in the file behind its marker, gets an extent
  // of 3000. An ARRSIZE of 0 still gives 32, which keeps every later subtraction of RESCAT_SRC_OFF
  // from going below zero.
  image->extent_rescatImage =
      std::max<std::uint64_t>(std::min(arrayBytes(*image), inFile), RESCAT_SRC_OFF);
  image->fileSize_rescatImage =
      std::max(image->fileSize_rescatImage, image->marker_rescatImage + RESCAT_SRC_OFF);

  // A store version of 0 was never stored whatever the create version says.
  if (image->storeVersion_rescatImage == 0) {
    // Needs the extent set above. This is the only state that costs a read of the array, up to its
    // first set byte.
    const int set = anyByteSet(image);
    if (set < 0) {
      // Closing leaves image's error and cut as the failed read set them, so the caller can still
      // report them.
      rescatCloseImage(image);
      return RESCAT_IMAGE_UNREADABLE;
    }
    // Set bytes under a store version of 0 mean that contents were written but the header never
    // said the store was done.
    image->state_rescatImage =
        set != 0 ? rescatImageState::incomplete : rescatImageState::generated;
  } else if (image->storeVersion_rescatImage == image->createVersion_rescatImage) {
    image->state_rescatImage = rescatImageState::stored;
  } else {
    image->state_rescatImage = rescatImageState::otherVersion;
  }
  return RESCAT_IMAGE_OPEN;
}

// May be called again, or after a failed open, since a null file is skipped. The window and
// records are dropped so that an image opened next in the same object cannot be answered from the
// old file's bytes.
void rescatCloseImage(rescatImage* image) {
  if (image->file_rescatImage != nullptr) {
    hostError ignored{};
    hostFileClose(image->file_rescatImage, &ignored);
    image->file_rescatImage = nullptr;
  }
  image->windowLength_rescatImage = 0;
  image->recordsRead_rescatImage = 0;
  image->recordsLoaded_rescatImage = false;
}

// Bypasses the window and leaves it valid. position counts from the marker and is not held to the
// extent: reading past the array gives whatever the file has there, and reading past the file's
// end fails with cut set.
bool rescatReadAt(rescatImage* image, std::uint64_t position, void* buffer, std::size_t count) {
  return readDirect(image, position, buffer, count);
}

// snprintf cuts a message that does not fit in size and still terminates it. The cases read values
// in the order in which the checks stored them.
void rescatFormatFinding(const rescatImageFinding& finding, char* buffer, std::size_t size) {
  const auto v = [&finding](int i) {
    return static_cast<unsigned long long>(finding.values_rescatImageFinding[i]);
  };
  const auto record = static_cast<long long>(finding.record_rescatImageFinding);
  switch (finding.kind_rescatImageFinding) {
    case rescatFindingKind::arraySize:
      std::snprintf(buffer, size,
                    "header word 3 (ARRSIZE) is %llu words: an array has from %llu to %llu", v(0),
                    static_cast<unsigned long long>(minimumWords),
                    static_cast<unsigned long long>(maximumWords));
      return;
    case rescatFindingKind::arrayPastFile:
      std::snprintf(buffer, size,
                    "the array of %llu bytes at byte %llu runs past the end of the file, which "
                    "has %llu bytes",
                    v(0), v(1), v(2));
      return;
    case rescatFindingKind::tooManyFiles:
      std::snprintf(buffer, size,
                    "header word 2 (NUMFILES) is %llu, more than the %d files an image holds", v(0),
                    RESCAT_MAX_FILES);
      return;
    case rescatFindingKind::recordsPastArray:
      std::snprintf(buffer, size,
                    "header word 2 (NUMFILES) is %llu: its records end at byte %llu, past the "
                    "array's %llu bytes",
                    v(0), v(1), v(2));
      return;
    case rescatFindingKind::dataUnaligned:
      std::snprintf(buffer, size, "record %lld: data offset (word 0) %llu is not a multiple of 8",
                    record, v(0));
      return;
    case rescatFindingKind::dataInRecords:
      std::snprintf(buffer, size,
                    "record %lld: data offset (word 0) %llu lies among the records, which end at "
                    "%llu",
                    record, v(0), v(1));
      return;
    case rescatFindingKind::dataPastArray:
      // The end is computed here from offset and size: 96 and 40 in an array ending at 120 read as
      // "end at 136".
      std::snprintf(buffer, size,
                    "record %lld: data offset (word 0) %llu and size (word 2) %llu end at %llu, "
                    "past the end of the array at %llu",
                    record, v(0), v(1), v(0) + v(1), v(2));
      return;
    case rescatFindingKind::nameOutside:
      std::snprintf(buffer, size,
                    "record %lld: name offset (word 1) %llu lies outside the name area, from %llu "
                    "to the end of the array at %llu",
                    record, v(0), v(1), v(2));
      return;
    case rescatFindingKind::nameNotFirst:
      std::snprintf(buffer, size,
                    "record %lld: name offset (word 1) %llu is not %llu, where the name area "
                    "begins",
                    record, v(0), v(1));
      return;
    case rescatFindingKind::nameUnterminated:
      std::snprintf(buffer, size,
                    "record %lld: the name at offset (word 1) %llu has no terminator before the "
                    "end of the array",
                    record, v(0));
      return;
    case rescatFindingKind::nameTooLong:
      // One less than the buffer size, because RESCAT_MAX_FILENAME counts the terminator.
      std::snprintf(buffer, size,
                    "record %lld: the name at offset (word 1) %llu is longer than the %d bytes a "
                    "name can have",
                    record, v(0), RESCAT_MAX_FILENAME - 1);
      return;
    case rescatFindingKind::nameOrder:
      std::snprintf(buffer, size,
                    "record %lld: its name sorts before the name of record %llu, out of the "
                    "lookup's order",
                    record, v(0));
      return;
  }
  std::snprintf(buffer, size, "record %lld: unknown finding", record);
}

// Works on the values taken at open and reads nothing. The checks are independent and each adds at
// most one finding, so findings needs room for four; the result says how many were filled, 0 for a
// sound header.
int rescatCheckHeader(const rescatImage& image, rescatImageFinding* findings) {
  int count = 0;
  const std::uint64_t words = image.arrSize_rescatImage;
  if (words < minimumWords || words > maximumWords) {
    findings[count++] = findingOf(rescatFindingKind::arraySize, -1, words);
  }
  // For example, 5000 words at marker 4096 end at byte 24096, which a file of 20480 bytes does not
  // hold.
  if (image.marker_rescatImage + arrayBytes(image) > image.fileSize_rescatImage) {
    findings[count++] = findingOf(rescatFindingKind::arrayPastFile, -1, arrayBytes(image),
                                  image.marker_rescatImage, image.fileSize_rescatImage);
  }
  const std::uint64_t files = image.numFiles_rescatImage;
  if (files > static_cast<std::uint64_t>(RESCAT_MAX_FILES)) {
    findings[count++] = findingOf(rescatFindingKind::tooManyFiles, -1, files);
  }
  const std::uint64_t recordsEnd = RESCAT_SRC_OFF + namesStart(image);
  if (recordsEnd > arrayBytes(image)) {
    findings[count++] =
        findingOf(rescatFindingKind::recordsPastArray, -1, files, recordsEnd, arrayBytes(image));
  }
  return count;
}

std::uint32_t rescatRecordCount(const rescatImage& image) {
  // Rounds down, so a record that the extent cuts in half is not counted. Together with the two
  // other limits this lets a walk go ahead even when the header claims more records than there
  // are.
  const std::uint64_t fit = (image.extent_rescatImage - RESCAT_SRC_OFF) / RESCAT_FR_SIZE;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(
      {image.numFiles_rescatImage, fit, static_cast<std::uint64_t>(RESCAT_MAX_FILES)}));
}

// Forgetting the previous name matters when a cursor is used again: otherwise the first record
// would be compared with the last one of the earlier walk.
void rescatStartRecords(rescatRecordCursor* cursor) {
  cursor->next_rescatRecordCursor = 0;
  cursor->index_rescatRecordCursor = 0;
  cursor->named_rescatRecordCursor = false;
  cursor->length_rescatRecordCursor = 0;
  cursor->name_rescatRecordCursor[0] = '\0';
  cursor->hasPrevious_rescatRecordCursor = false;
  cursor->previousIndex_rescatRecordCursor = 0;
  cursor->previous_rescatRecordCursor[0] = '\0';
}

bool rescatReadRecord(rescatImage* image, std::uint32_t index, rescatFR* record) {
  // A flag of its own rather than a count above 0, so that an image without records counts as
  // loaded too. It stays unset when the read fails, and the next call tries again.
  if (!image->recordsLoaded_rescatImage) {
    const std::uint32_t count = rescatRecordCount(*image);
    if (!readDirect(image, RESCAT_SRC_OFF, image->records_rescatImage.data(),
                    RESCAT_FR_SIZE * std::size_t{count})) {
      return false;
    }
    image->recordsRead_rescatImage = count;
    image->recordsLoaded_rescatImage = true;
  }
  if (index >= image->recordsRead_rescatImage) {
    // An index out of range fails with error and cut both clear, which tells it apart from a
    // failed read.
    clearError(image);
    return false;
  }
  const std::uint8_t* bytes = image->records_rescatImage.data() + RESCAT_FR_SIZE * index;
  record->offset_rescatFR = rescatGetWord(bytes);
  record->name_rescatFR = rescatGetWord(bytes + 4);
  record->size_rescatFR = rescatGetWord(bytes + 8);
  record->attrib_rescatFR = rescatGetWord(bytes + 12);
  return true;
}

// Returns 1 with the name and its length, 0 when no terminator was found, -1 when a read failed.
// name must hold RESCAT_MAX_FILENAME bytes and is an empty string unless 1 is returned.
int rescatReadName(rescatImage* image, std::uint64_t offset, char* name, std::size_t* length,
                   bool* tooLong) {
  *tooLong = false;
  *length = 0;
  name[0] = '\0';
  const std::uint64_t at = RESCAT_SRC_OFF + offset;
  // An offset behind the extent is no read error: it gives 0 with tooLong unset. It also keeps the
  // subtraction below from wrapping.
  if (at >= image->extent_rescatImage) {
    return 0;
  }
  const std::uint64_t left = image->extent_rescatImage - at;
  // The search is bounded by both limits, so a damaged offset costs no more than one window. reach
  // must fit in the window, as cover requires.
  const auto reach = static_cast<std::size_t>(std::min<std::uint64_t>(left, RESCAT_MAX_FILENAME));
  if (!cover(image, at, reach)) {
    return -1;
  }
  const std::uint8_t* bytes = windowAt(*image, at);
  const void* end = std::memchr(bytes, '\0', reach);
  // Too long is said only when the full RESCAT_MAX_FILENAME bytes had no terminator. With 10 bytes
  // left in the extent and none of them 0, the array ended first and tooLong stays false.
  if (end == nullptr) {
    *tooLong = reach == static_cast<std::size_t>(RESCAT_MAX_FILENAME);
    return 0;
  }
  *length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes);
  std::memcpy(name, bytes, *length + 1);
  return 1;
}

// Without checked, finding is not touched and a record is returned even when its name could not be
// found; named tells which.
int rescatNextRecord(rescatImage* image, rescatRecordCursor* cursor, bool checked,
                     rescatImageFinding* finding) {
  if (cursor->next_rescatRecordCursor >= rescatRecordCount(*image)) {
    return RESCAT_STEP_END;
  }
  // Advanced before anything can fail, so after a finding or a failed read the next call moves on
  // to the following record instead of repeating this one.
  const std::uint32_t index = cursor->next_rescatRecordCursor++;
  cursor->index_rescatRecordCursor = index;
  cursor->named_rescatRecordCursor = false;
  cursor->length_rescatRecordCursor = 0;
  cursor->name_rescatRecordCursor[0] = '\0';
  rescatFR& record = cursor->record_rescatRecordCursor;
  if (!rescatReadRecord(image, index, &record)) {
    return RESCAT_STEP_FAILED;
  }
  // A record with bad offsets is reported without its name being read, so named stays false while
  // the record's words remain available in the cursor.
  if (checked && !checkOffsets(*image, index, record, finding)) {
    return RESCAT_STEP_FINDING;
  }
  bool tooLong = false;
  const int named = rescatReadName(image, record.name_rescatFR, cursor->name_rescatRecordCursor,
                                   &cursor->length_rescatRecordCursor, &tooLong);
  if (named < 0) {
    return RESCAT_STEP_FAILED;
  }
  cursor->named_rescatRecordCursor = named > 0;
  if (!checked) {
    return RESCAT_STEP_RECORD;
  }
  // The search for the terminator stopped at the extent: inside the checked
  // array unless the array runs past the end of the file, which the header
  // check reports.
  if (named == 0) {
    *finding =
        findingOf(tooLong ? rescatFindingKind::nameTooLong : rescatFindingKind::nameUnterminated,
                  index, record.name_rescatFR);
    return RESCAT_STEP_FINDING;
  }
  if (RESCAT_SRC_OFF + record.name_rescatFR + cursor->length_rescatRecordCursor >=
      checkedEnd(*image)) {
    *finding = findingOf(rescatFindingKind::nameUnterminated, index, record.name_rescatFR);
    return RESCAT_STEP_FINDING;
  }
  // Equal names are not out of order, so a duplicate passes. The comparison must be the one that
  // sorted the image, or valid images would be reported.
  if (cursor->hasPrevious_rescatRecordCursor &&
      rescatNameBefore(cursor->name_rescatRecordCursor, cursor->previous_rescatRecordCursor)) {
    *finding =
        findingOf(rescatFindingKind::nameOrder, index, cursor->previousIndex_rescatRecordCursor);
    return RESCAT_STEP_FINDING;
  }
  // Reached only by records that passed every check, so one misplaced name does not spoil the
  // rest: for b, d, c, e the third is reported against record 1, and e is then compared with d and
  // passes.
  std::memcpy(cursor->previous_rescatRecordCursor, cursor->name_rescatRecordCursor,
              cursor->length_rescatRecordCursor + 1);
  cursor->hasPrevious_rescatRecordCursor = true;
  cursor->previousIndex_rescatRecordCursor = index;
  return RESCAT_STEP_RECORD;
}
