#include "image/store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "catalog/tzhints.h"
#include "catalog/walk.h"
#include "diagnostics/arguments.h"
#include "diagnostics/fatal.h"
#include "diagnostics/hints.h"
#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "image/name_order.h"

namespace {

constexpr const char* argumentNames[] = {"library file name", "directory list", "extension list"};
constexpr rescatArgSpec storeArguments = {4, argumentNames, 3};

static_assert(RESCAT_COPY_BUFFER % RESCAT_SPACE_CHUNK == 0,
              "a read must end on a space-check boundary");
static_assert(RESCAT_COPY_BUFFER == HOST_COPY_BUFFER,
              "the copy reads as the store's own reads would, where it reads");
static_assert(RESCAT_NAME_BUFFER >= RESCAT_MAX_FILENAME, "the name buffer holds any one name");

constexpr const char* COUNT_MESSAGE =
    "Error: Number of files computed during create phase does not match the one in store phase: "
    "reserved: %u storing: %u\n"
    "This is a problem where number of files accessible during create phase(rescat -c) do not "
    "match the ones in final store phase (rescat -s). Please rerun gmake -r clean_vtxei and gmake "
    "-r libvtxei\n"
    "If problem persists make sure that the files are accessible in both phases by listing them "
    "from each directory specifed in rescat.\n";

constexpr const char* SPACE_MESSAGE =
    "Error: Insufficient space to store data: reserved: %u storing: %llu phase(rescat -c) do not "
    "match the ones in final store phase (rescat -s). Please rerun \"gmake -r clean_vtxei and "
    "gmake -r libvtxei\".\n"
    "If problem persists make sure that the files are accessible in both phases by listing them "
    "from each directory specifed in rescat.\n";

constexpr const char* NAMES_MESSAGE =
    "Error: Insufficient space to store names: the %u names need %llu bytes of the array, which "
    "holds %llu. Rerun both phases (rescat -c, then rescat -s) on the same files.\n";

// What the three mismatch messages ask of the user's own build.
constexpr const char* REBUILD_HINT =
    "the files differ from those `rescat -c` sized the array for: run `rescat -c` again and "
    "rebuild the library, then `rescat -s`";

// The hint for a data file that does not fit where it goes: its path, its
// size (at least), and the room the array has for it.
const char* spaceHint(const char* path, std::uint64_t size, std::uint64_t room, char* hint,
                      std::size_t hintSize) {
  hostFormat(hint, hintSize, "%s has %llu bytes, but the array has room for %llu bytes of it\n%s",
             path, static_cast<unsigned long long>(size), static_cast<unsigned long long>(room),
             REBUILD_HINT);
  return hint;
}

void clear(hostError* err) {
  err->code_hostError = 0;
  err->info_hostError[0] = '\0';
}

// The phase's large buffers, in static storage rather than on the stack:
// together they come to about 480 KiB, half of the 1 MiB stack that Windows
// gives a program by default.  Static storage also keeps them out of the
// host's allocations, whose failures are the catalog's to report.  One store
// runs per process, and the phases use each buffer one at a time.
struct rescatStoreBuffers {
  std::array<std::uint8_t, RESCAT_COPY_BUFFER> copy_rescatStoreBuffers;
  std::array<char, RESCAT_NAME_BUFFER> names_rescatStoreBuffers;
  std::array<std::uint8_t, RESCAT_FR_SIZE * RESCAT_MAX_FILES> records_rescatStoreBuffers;
  std::array<std::uint32_t, RESCAT_MAX_FILES> order_rescatStoreBuffers;
  std::array<rescatFR, RESCAT_MAX_FILES> frs_rescatStoreBuffers;
};
rescatStoreBuffers buffers;

std::uint64_t capacityOf(const rescatMarker& marker) {
  return 4 * std::uint64_t{marker.arrSize_rescatMarker};
}

// The file position of offset (from SrcOff) as a seek takes it.
std::int64_t positionOf(const rescatMarker& marker, std::uint64_t offset) {
  return static_cast<std::int64_t>(marker.records_rescatMarker + offset);
}

void seekTo(const rescatMarker& marker, std::uint64_t offset, hostError* err) {
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET, positionOf(marker, offset), err) != 0) {
    rescatFatal(err, "Error: Cannot seek to %lld in target file\n",
                static_cast<long long>(positionOf(marker, offset)));
  }
}

// The header must describe an array that could have been generated and that
// lies wholly inside the file; every write below stays inside it.
void checkArray(const rescatMarker& marker, const char* path) {
  hostError err;
  clear(&err);
  const std::uint64_t words = marker.arrSize_rescatMarker;
  if (4 * words < RESCAT_SRC_OFF || 4 * words > RESCAT_MAX_IMAGE_BYTES) {
    rescatFatal(nullptr,
                "Error: The header in %s gives an array of %llu words, which no image has\n", path,
                static_cast<unsigned long long>(words));
  }
  const std::int64_t length = hostFileSize(marker.file_rescatMarker, &err);
  if (length < 0) {
    rescatFatal(&err, "Error: Cannot get the size of %s\n", path);
  }
  const std::uint64_t start = marker.records_rescatMarker - RESCAT_SRC_OFF;
  if (start + 4 * words > static_cast<std::uint64_t>(length)) {
    rescatFatal(
        nullptr,
        "Error: The array in %s runs past the end of the file: %llu bytes from %llu, but the "
        "file has %llu bytes\n",
        path, static_cast<unsigned long long>(4 * words), static_cast<unsigned long long>(start),
        static_cast<unsigned long long>(length));
  }
}

// The bytes from the marker's first byte up to the end of the first chunk
// of a file of size bytes at offset that would end beyond capacity: what the
// copy's own check would report when it got there.
std::uint64_t firstNeedPast(std::uint64_t offset, std::uint64_t size, std::uint64_t capacity) {
  const std::uint64_t start = offset + RESCAT_SRC_OFF;
  const std::uint64_t chunks = start >= capacity ? 1 : (capacity - start) / RESCAT_SPACE_CHUNK + 1;
  return start + std::min(size, chunks * RESCAT_SPACE_CHUNK);
}

// Copies the open data file to the library's current position, offset bytes
// from SrcOff, and gives the number of bytes copied.  The space check goes
// by the file's 2048-byte chunks.  Every whole chunk that fits in front of
// the array's end goes in one copy, which the system makes without the
// bytes passing through here where it can; a file that comes that far may
// run on past the array, so the rest is read a buffer at a time, the reads
// ending where a read of the whole file from its start would end theirs: of
// a read that would end past the array, the chunks in front of the first
// that does not fit are written, then the space message ends the run.
std::uint64_t copyFile(const rescatMarker& marker, std::uint64_t offset, hostFile* file,
                       const char* path, std::span<std::uint8_t> buffer, hostError* err) {
  const std::uint64_t capacity = capacityOf(marker);
  hostFile* library = marker.file_rescatMarker;
  const std::uint64_t room = capacity - std::min(capacity, RESCAT_SRC_OFF + offset);
  const std::uint64_t fitting = room / RESCAT_SPACE_CHUNK * RESCAT_SPACE_CHUNK;
  std::uint64_t size = 0;
  if (fitting > 0) {
    const std::int64_t copied = hostFileCopy(file, library, static_cast<std::size_t>(fitting), err);
    if (copied == HOST_COPY_READ_FAILED) {
      // Storing what was read so far would embed a cut file.
      rescatFatal(err, "Error: Cannot read file %s\n", path);
    }
    if (copied < 0) {
      rescatFatal(err, "Error: Cannot write %s in the target file\n", path);
    }
    size = static_cast<std::uint64_t>(copied);
    if (size < fitting) {
      return size;  // the end of the file
    }
  }
  for (;;) {
    const std::size_t want = buffer.size() - static_cast<std::size_t>(size % buffer.size());
    const int got = hostFileRead(file, buffer.data(), want, err);
    if (got < 0) {
      rescatFatal(err, "Error: Cannot read file %s\n", path);
    }
    if (got == 0) {
      break;
    }
    const auto count = static_cast<std::size_t>(got);
    // Where this read's first byte goes, counted from the marker.
    const std::uint64_t start = RESCAT_SRC_OFF + offset + size;
    if (start + count > capacity) {
      const std::uint64_t left = capacity > start ? capacity - start : 0;
      const auto fits = static_cast<std::size_t>(left / RESCAT_SPACE_CHUNK * RESCAT_SPACE_CHUNK);
      if (fits > 0 && hostFileWrite(library, buffer.data(), fits, err) < 0) {
        rescatFatal(err, "Error: Cannot write %s in the target file\n", path);
      }
      char hint[RESCAT_MAX_FILENAME + 512];
      rescatFatalTwice(
          spaceHint(path, size + count, room, hint, sizeof hint), SPACE_MESSAGE,
          marker.arrSize_rescatMarker,
          static_cast<unsigned long long>(start + std::min(fits + RESCAT_SPACE_CHUNK, count)));
    }
    if (hostFileWrite(library, buffer.data(), count, err) < 0) {
      rescatFatal(err, "Error: Cannot write %s in the target file\n", path);
    }
    size += count;
    if (count < want) {
      break;  // a short read is the file's last
    }
  }
  return size;
}

}  // namespace

void rescatOrderNames(const rescatCatalog* catalog, std::span<std::uint32_t> order) {
  hostError err;
  for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
    clear(&err);
    const char* path = catalog->name_rescatCatalog[i];
    if (hostFileAccess(path, HOST_ACCESS_READ, &err) < 0) {
      char hint[RESCAT_TZ_HINT];
      rescatFatalHinted(&err, rescatTzPlaceHint(path, hint), "Error: Cannot open file %s\n", path);
    }
  }
  rescatSortNames(catalog, order);
}

void rescatCheckFit(const rescatMarker& marker, const rescatCatalog* catalog,
                    std::span<const std::uint32_t> order) {
  const std::uint32_t n = catalog->count_rescatCatalog;
  if (marker.numFiles_rescatMarker != n) {
    rescatFatalTwice(REBUILD_HINT, COUNT_MESSAGE, marker.numFiles_rescatMarker, n);
  }
  const std::uint64_t capacity = capacityOf(marker);
  std::uint64_t namesEnd = RESCAT_FR_SIZE * std::uint64_t{n};
  for (std::uint32_t index : order) {
    namesEnd += std::strlen(catalog->name_rescatCatalog[index]) + 1;
  }
  if (RESCAT_SRC_OFF + namesEnd > capacity) {
    rescatFatalTwice(REBUILD_HINT, NAMES_MESSAGE, n,
                     static_cast<unsigned long long>(RESCAT_SRC_OFF + namesEnd),
                     static_cast<unsigned long long>(capacity));
  }
  // The sizes the walk found a moment ago: a file that has outgrown the
  // space stops the run here, before anything is written.  The copy checks
  // every chunk again for a file that grows after this point.
  std::uint64_t offset = rescatAlign8(namesEnd);
  for (std::uint32_t index : order) {
    const std::uint64_t size = catalog->size_rescatCatalog[index];
    if (size > 0 && RESCAT_SRC_OFF + offset + size > capacity) {
      char hint[RESCAT_MAX_FILENAME + 512];
      rescatFatalTwice(
          spaceHint(catalog->name_rescatCatalog[index], size,
                    capacity - std::min(capacity, RESCAT_SRC_OFF + offset), hint, sizeof hint),
          SPACE_MESSAGE, marker.arrSize_rescatMarker,
          static_cast<unsigned long long>(firstNeedPast(offset, size, capacity)));
    }
    offset += rescatAlign8(size);
  }
}

std::uint64_t rescatStoreNames(const rescatMarker& marker, const rescatCatalog* catalog,
                               std::span<const std::uint32_t> order, std::span<rescatFR> records) {
  hostError err;
  clear(&err);
  std::uint64_t offset = RESCAT_FR_SIZE * std::uint64_t{order.size()};
  seekTo(marker, offset, &err);
  // The names lie back to back, so they go out in batches of whole names;
  // a failed write names the first name of its batch.
  std::array<char, RESCAT_NAME_BUFFER>& batch = buffers.names_rescatStoreBuffers;
  std::size_t used = 0;
  const char* first = nullptr;
  auto flush = [&] {
    if (used > 0 && hostFileWrite(marker.file_rescatMarker, batch.data(), used, &err) < 0) {
      rescatFatal(&err, "Error: Cannot write name of %s in the target file\n", first);
    }
    used = 0;
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char* name = catalog->name_rescatCatalog[order[i]];
    records[i].name_rescatFR = static_cast<std::uint32_t>(offset);
    const std::size_t length = std::strlen(name) + 1;
    if (used + length > batch.size()) {
      flush();
    }
    if (length > batch.size()) {
      // Longer than any walked path can be; written on its own all the same.
      if (hostFileWrite(marker.file_rescatMarker, name, length, &err) < 0) {
        rescatFatal(&err, "Error: Cannot write name of %s in the target file\n", name);
      }
    } else {
      if (used == 0) {
        first = name;
      }
      std::memcpy(batch.data() + used, name, length);
      used += length;
    }
    offset += length;
  }
  flush();
  return rescatAlign8(offset);
}

void rescatStoreData(const rescatMarker& marker, std::uint64_t dataStart,
                     const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                     std::span<rescatFR> records) {
  hostError err;
  clear(&err);
  std::span<std::uint8_t> buffer = buffers.copy_rescatStoreBuffers;
  std::uint64_t offset = dataStart;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char* path = catalog->name_rescatCatalog[order[i]];
    seekTo(marker, offset, &err);
    hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
    if (file == nullptr) {
      rescatFatal(&err, "Error: Cannot read file %s\n", path);
    }
    records[i].offset_rescatFR = static_cast<std::uint32_t>(offset);
    const std::uint64_t size = copyFile(marker, offset, file, path, buffer, &err);
    hostFileClose(file, &err);
    records[i].size_rescatFR = static_cast<std::uint32_t>(size);
    records[i].attrib_rescatFR = 0;
    hostPrintf("\"%s\", size = %llu\n", path, static_cast<unsigned long long>(size));
    // Each line as soon as its file is stored, for a log that is followed
    // while the build runs.
    hostFlush(HOST_STDOUT);
    offset += rescatAlign8(size);
  }
  const std::uint64_t capacity = capacityOf(marker);
  const std::uint64_t totalBytes = offset + RESCAT_SRC_OFF;
  hostPrintf("totalBytes = %llu, arrSize = %llu File=%u\n",
             static_cast<unsigned long long>(totalBytes),
             static_cast<unsigned long long>((totalBytes + 3) / 4), catalog->count_rescatCatalog);
  hostPrintf("totalBytes rsvd = %llu, arrSize rsvd =%u, Files rsvd = %u\n",
             static_cast<unsigned long long>(capacity), marker.arrSize_rescatMarker,
             marker.numFiles_rescatMarker);
}

void rescatStoreVersion(const rescatMarker& marker, std::uint32_t version) {
  hostError err;
  clear(&err);
  const std::int64_t versionAt = positionOf(marker, 0) - (RESCAT_ARR_HDR - 4);
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET, versionAt, &err) != 0) {
    rescatFatal(&err, "Error: Cannot seek to vsn offset %lld in file\n",
                static_cast<long long>(versionAt));
  }
  std::array<std::uint8_t, 4> word;
  rescatPutWord(word.data(), version);
  if (hostFileWrite(marker.file_rescatMarker, word.data(), word.size(), &err) < 0) {
    rescatFatal(&err, "Error: Cannot write versin in the target file\n");
  }
}

void rescatStoreRecords(const rescatMarker& marker, std::span<const rescatFR> records) {
  hostError err;
  clear(&err);
  seekTo(marker, 0, &err);
  // Laid out word by word, little-endian, whatever the host's byte order.
  std::span<std::uint8_t> bytes = buffers.records_rescatStoreBuffers;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::uint8_t* record = bytes.data() + RESCAT_FR_SIZE * i;
    rescatPutWord(record, records[i].offset_rescatFR);
    rescatPutWord(record + 4, records[i].name_rescatFR);
    rescatPutWord(record + 8, records[i].size_rescatFR);
    rescatPutWord(record + 12, records[i].attrib_rescatFR);
  }
  if (hostFileWrite(marker.file_rescatMarker, bytes.data(), RESCAT_FR_SIZE * records.size(), &err) <
      0) {
    rescatFatal(&err, "Error: Cannot write header in the target file\n");
  }
}

void rescatStore(int argc, char** argv) {
  rescatCheckArguments(argc, argv, storeArguments);
  const char* objectFile = argv[2];
  rescatCatalog* catalog = rescatCatalogList(argv[3], argc > 4 ? argv[4] : nullptr, "rescatStore");

  const rescatMarker marker = rescatFindMarker(objectFile);
  // Without a marker the header words are 0, so this reports actual=0.
  if (marker.createVersion_rescatMarker != hostLibVersion()) {
    rescatFatal(nullptr, "Error: version mismatch actual=%X this=%X in rescatStore\n",
                marker.createVersion_rescatMarker, hostLibVersion());
  }
  if (!marker.found_rescatMarker) {
    hostExit(1);
  }
  checkArray(marker, objectFile);

  const std::uint32_t n = catalog->count_rescatCatalog;
  const std::span<std::uint32_t> order(buffers.order_rescatStoreBuffers.data(), n);
  rescatOrderNames(catalog, order);
  rescatCheckFit(marker, catalog, order);

  const std::span<rescatFR> records(buffers.frs_rescatStoreBuffers.data(), n);
  std::fill(records.begin(), records.end(), rescatFR{});
  // The store version says that the last store ran to its end: it is
  // cleared before the first write and set after the last, so a store that
  // is stopped anywhere between leaves an image that says so.
  if (marker.storeVersion_rescatMarker != 0) {
    rescatStoreVersion(marker, 0);
  }
  const std::uint64_t dataStart = rescatStoreNames(marker, catalog, order, records);
  rescatStoreData(marker, dataStart, catalog, order, records);
  rescatStoreRecords(marker, records);
  rescatStoreVersion(marker, hostLibVersion());
  hostError err;
  clear(&err);
  if (hostFileClose(marker.file_rescatMarker, &err) < 0) {
    rescatFatal(&err, "Error: Cannot close the target file %s\n", objectFile);
  }
  rescatFreeCatalog(catalog);
}
