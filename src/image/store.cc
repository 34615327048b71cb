#include "image/store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "catalog/tzhints.h"
#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_text.h"
#include "image/array_section.h"
#include "image/fit.h"
#include "image/grown.h"
#include "image/name_order.h"
#include "image/store_parallel.h"
#include "image/work_pool.h"

namespace {

static_assert(RESCAT_COPY_BUFFER % RESCAT_SPACE_CHUNK == 0,
              "a read must end on a space-check boundary");
static_assert(RESCAT_COPY_BUFFER == HOST_COPY_BUFFER,
              "the copy reads as the store's own reads would, where it reads");
static_assert(RESCAT_NAME_BUFFER >= RESCAT_MAX_FILENAME, "the name buffer holds any one name");

constexpr const char* COUNT_MESSAGE =
    "Error: Number of files computed during create phase does not match the one in store phase: "
    "reserved: %u storing: %u\n"
    "This is a problem where number of files accessible during create phase(rescat -c) do not "
    "match the ones in final store phase (rescat -s). Please rerun gmake -r clean_vtxei and "
    "gmake "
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

// What the hints say when the store runs with headroom: which check failed
// and by how much.
constexpr const char* HEADROOM_COUNT_HINT =
    "the library reserves %u records and the tree has %u files, %u %s: headroom takes files "
    "that grow, shrink or are renamed, never another number of them: run `rescat -c` again and "
    "rebuild the library, then `rescat -s`";
constexpr const char* HEADROOM_SPACE_HINT =
    "the files need %llu bytes, %llu more than the %llu bytes the array reserves, its headroom "
    "included: run `rescat -c` again (with a larger RESCAT_HEADROOM) and rebuild the library, "
    "then `rescat -s`";

// What a header that claims more than the array's own section means.
constexpr const char* SECTION_HINT =
    "the array's header claims more than the library holds for the array: the library was "
    "damaged or changed after its link; build it again (`rescat -c`, the compile and link), then "
    "`rescat -s`";

// Zeros for the padding after the names and after each file.
constexpr std::array<std::uint8_t, 8> PADDING{};

// The hint for a data file that does not fit where it goes: its path, its
// size (at least), and the room the array has for it.
const char* spaceHint(const char* path, std::uint64_t size, std::uint64_t room, char* hint,
                      std::size_t hintSize) {
  hostFormat(hint, hintSize, "%s has %llu bytes, but the array has room for %llu bytes of it\n%s",
             path, static_cast<unsigned long long>(size), static_cast<unsigned long long>(room),
             REBUILD_HINT);
  return hint;
}

// The hint for files that no longer fit the array before the copy: the
// files that grew since the library was stored, when it was; otherwise the
// first file that finds no room, said to be only that, since any file in
// front of it may be the one that grew: its size, and the room the array
// has for it.  need is what the files need from the marker's first byte,
// capacity what the array holds; tail the line that says what to do.
const char* fitHint(const rescatMarker& marker, const rescatCatalog* catalog,
                    std::span<const std::uint32_t> order, const char* first, std::uint64_t size,
                    std::uint64_t room, std::uint64_t need, std::uint64_t capacity,
                    const char* tail, char* hint, std::size_t hintSize) {
  const std::vector<rescatGrownFile> grown = rescatGrownFiles(marker, catalog, order);
  const auto bytes = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
  if (!grown.empty()) {
    const rescatGrownFile& file = grown.front();
    char others[64] = "";
    if (grown.size() > 1) {
      hostFormat(others, sizeof others, " (and %u more files)",
                 static_cast<unsigned>(grown.size() - 1));
    }
    hostFormat(hint, hintSize,
               "%s has grown from %llu to %llu bytes since the library was stored%s, and the "
               "files no longer fit: they need %llu bytes of the array, which holds %llu\n%s",
               catalog->name_rescatCatalog[file.index_rescatGrownFile],
               bytes(file.was_rescatGrownFile), bytes(file.now_rescatGrownFile), others,
               bytes(need), bytes(capacity), tail);
    return hint;
  }
  hostFormat(hint, hintSize,
             "%s has %llu bytes, but the array has room for %llu bytes of it; it is the first "
             "file in the image's order that finds no room, which need not be the file that "
             "grew\n%s",
             first, bytes(size), bytes(room), tail);
  return hint;
}

void clear(hostError* err) {
  err->code_hostError = 0;
  err->info_hostError[0] = '\0';
}

std::uint64_t capacityOf(const rescatMarker& marker) {
  return 4 * std::uint64_t{marker.arrSize_rescatMarker};
}

// The file position of offset (from SrcOff) as a seek takes it.
std::int64_t positionOf(const rescatMarker& marker, std::uint64_t offset) {
  return static_cast<std::int64_t>(marker.records_rescatMarker + offset);
}

bool seekTo(const rescatMarker& marker, std::uint64_t offset, hostError* err,
            rescatFailure* failure) {
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET, positionOf(marker, offset), err) != 0) {
    return rescatFail(failure, err, "Error: Cannot seek to %lld in target file\n",
                      static_cast<long long>(positionOf(marker, offset)));
  }
  return true;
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
// from SrcOff, and gives the number of bytes copied in *copiedSize.  The space check goes
// by the file's 2048-byte chunks.  Every whole chunk that fits in front of
// the array's end goes in one copy, which the system makes without the
// bytes passing through here where it can; a file that comes that far may
// run on past the array, so the rest is read a buffer at a time, the reads
// ending where a read of the whole file from its start would end theirs: of
// a read that would end past the array, the chunks in front of the first
// that does not fit are written, then the space message ends the run.
bool copyFile(const rescatMarker& marker, std::uint64_t offset, hostFile* file, const char* path,
              std::span<std::uint8_t> buffer, std::uint64_t* copiedSize, hostError* err,
              rescatFailure* failure) {
  const std::uint64_t capacity = capacityOf(marker);
  hostFile* library = marker.file_rescatMarker;
  const std::uint64_t room = capacity - std::min(capacity, RESCAT_SRC_OFF + offset);
  const std::uint64_t fitting = room / RESCAT_SPACE_CHUNK * RESCAT_SPACE_CHUNK;
  std::uint64_t& size = *copiedSize;
  size = 0;
  if (fitting > 0) {
    const std::int64_t copied = hostFileCopy(file, library, static_cast<std::size_t>(fitting), err);
    if (copied == HOST_COPY_READ_FAILED) {
      // Storing what was read so far would embed a cut file.
      return rescatFail(failure, err, "Error: Cannot read file %s\n", path);
    }
    if (copied < 0) {
      return rescatFail(failure, err, "Error: Cannot write %s in the target file\n", path);
    }
    size = static_cast<std::uint64_t>(copied);
    if (size < fitting) {
      return true;  // the end of the file
    }
  }
  for (;;) {
    const std::size_t want = buffer.size() - static_cast<std::size_t>(size % buffer.size());
    const int got = hostFileRead(file, buffer.data(), want, err);
    if (got < 0) {
      return rescatFail(failure, err, "Error: Cannot read file %s\n", path);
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
        return rescatFail(failure, err, "Error: Cannot write %s in the target file\n", path);
      }
      char hint[RESCAT_MAX_FILENAME + 512];
      return rescatFailTwice(
          failure, spaceHint(path, size + count, room, hint, sizeof hint), SPACE_MESSAGE,
          marker.arrSize_rescatMarker,
          static_cast<unsigned long long>(start + std::min(fits + RESCAT_SPACE_CHUNK, count)));
    }
    if (hostFileWrite(library, buffer.data(), count, err) < 0) {
      return rescatFail(failure, err, "Error: Cannot write %s in the target file\n", path);
    }
    size += count;
    if (count < want) {
      break;  // a short read is the file's last
    }
  }
  return true;
}

}  // namespace

bool rescatCheckArray(const rescatMarker& marker, const char* path, rescatFailure* failure) {
  hostError err;
  clear(&err);
  const std::uint64_t words = marker.arrSize_rescatMarker;
  if (4 * words < RESCAT_SRC_OFF || 4 * words > RESCAT_MAX_IMAGE_BYTES) {
    return rescatFail(failure, nullptr,
                      "Error: The header in %s gives an array of %llu words, which no image has\n",
                      path, static_cast<unsigned long long>(words));
  }
  const std::int64_t length = hostFileSize(marker.file_rescatMarker, &err);
  if (length < 0) {
    return rescatFail(failure, &err, "Error: Cannot get the size of %s\n", path);
  }
  const std::uint64_t start = marker.records_rescatMarker - RESCAT_SRC_OFF;
  if (start + 4 * words > static_cast<std::uint64_t>(length)) {
    return rescatFail(
        failure, nullptr,
        "Error: The array in %s runs past the end of the file: %llu bytes from %llu, but the "
        "file has %llu bytes\n",
        path, static_cast<unsigned long long>(4 * words), static_cast<unsigned long long>(start),
        static_cast<unsigned long long>(length));
  }
  // Nothing of the store belongs outside the section that holds the array.
  char why[RESCAT_ARRAY_PLACE_TEXT];
  const std::span<const std::uint8_t> head(marker.head_rescatMarker.data(),
                                           marker.headLength_rescatMarker);
  switch (rescatCheckArraySection(marker.file_rescatMarker, static_cast<std::uint64_t>(length),
                                  head, start, 4 * words, why, &err)) {
    case rescatArrayPlace::unreadable:
      return rescatFail(failure, err.code_hostError != 0 ? &err : nullptr,
                        "Error: Cannot read the target file %s\n", path);
    case rescatArrayPlace::refused:
      return rescatFailHinted(failure, nullptr, SECTION_HINT, "Error: The array in %s %s\n", path,
                              why);
    case rescatArrayPlace::fits:
      break;
  }
  return true;
}

bool rescatOrderNames(const rescatCatalog* catalog, std::span<std::uint32_t> order,
                      rescatFailure* failure, unsigned workers) {
  // The walk asked of each regular file it found whether it can be read:
  // the others are asked here, a group at a time, and a refusal is asked
  // again for its record.  The first refusal in catalog order stops the
  // run, wherever the threads are.
  constexpr std::size_t GROUP = 64;
  struct refusal {
    std::uint32_t index = 0;
    hostError err{};
  };
  const std::uint32_t count = catalog->count_rescatCatalog;
  std::vector<std::uint32_t> asked;
  for (std::uint32_t i = 0; i < count; ++i) {
    const hostDirStatus& listed = catalog->status_rescatCatalog[i];
    if (!listed.known_hostDirStatus || !listed.readable_hostDirStatus) {
      asked.push_back(i);
    }
  }
  std::vector<refusal> refusals(workers > 1 ? (asked.size() + GROUP - 1) / GROUP : 1);
  const std::size_t groups = workers > 1 ? refusals.size() : asked.size();
  const std::size_t per = workers > 1 ? GROUP : 1;
  const std::size_t refused =
      rescatRunTasks(workers, groups,
                     [&](std::size_t k, unsigned) {
                       refusal& mine = refusals[workers > 1 ? k : 0];
                       const std::size_t last = std::min<std::size_t>(asked.size(), (k + 1) * per);
                       for (std::size_t a = k * per; a < last; ++a) {
                         clear(&mine.err);
                         if (hostFileAccess(catalog->name_rescatCatalog[asked[a]], HOST_ACCESS_READ,
                                            &mine.err) < 0) {
                           mine.index = asked[a];
                           return false;
                         }
                       }
                       return true;
                     },
                     {});
  if (refused < groups) {
    const refusal& first = refusals[workers > 1 ? refused : 0];
    const char* path = catalog->name_rescatCatalog[first.index];
    char hint[RESCAT_TZ_HINT];
    return rescatFailHinted(failure, &first.err, rescatTzPlaceHint(path, hint),
                            "Error: Cannot open file %s\n", path);
  }
  rescatSortNames(catalog, order);
  return true;
}

bool rescatCheckStoreFit(const rescatMarker& marker, const rescatCatalog* catalog,
                         std::span<const std::uint32_t> order, bool headroom,
                         rescatFailure* failure) {
  // The sizes the walk found a moment ago: a file that has outgrown the
  // space stops the run here, before anything is written.  The copy checks
  // every chunk again for a file that grows after this point.
  const rescatFit fit =
      rescatCheckFit(marker.numFiles_rescatMarker, marker.arrSize_rescatMarker, catalog, order);
  char hint[RESCAT_MAX_FILENAME + 1024];
  const auto roomHint = [&] {
    hostFormat(hint, sizeof hint, HEADROOM_SPACE_HINT,
               static_cast<unsigned long long>(fit.total_rescatFit),
               static_cast<unsigned long long>(fit.total_rescatFit - fit.capacity_rescatFit),
               static_cast<unsigned long long>(fit.capacity_rescatFit));
    return hint;
  };
  switch (fit.kind_rescatFit) {
    case rescatFitKind::count: {
      const std::uint32_t reserved = marker.numFiles_rescatMarker;
      const std::uint32_t storing = catalog->count_rescatCatalog;
      if (headroom) {
        hostFormat(hint, sizeof hint, HEADROOM_COUNT_HINT, reserved, storing,
                   storing > reserved ? storing - reserved : reserved - storing,
                   storing > reserved ? "more" : "fewer");
      }
      return rescatFailTwice(failure, headroom ? hint : REBUILD_HINT, COUNT_MESSAGE, reserved,
                             storing);
    }
    case rescatFitKind::names:
      return rescatFailTwice(failure, headroom ? roomHint() : REBUILD_HINT, NAMES_MESSAGE,
                             catalog->count_rescatCatalog,
                             static_cast<unsigned long long>(fit.need_rescatFit),
                             static_cast<unsigned long long>(fit.have_rescatFit));
    case rescatFitKind::data: {
      const std::uint64_t capacity = capacityOf(marker);
      const std::uint64_t offset = fit.offset_rescatFit;
      const std::uint64_t size = fit.size_rescatFit;
      char room[512];
      const char* tail = REBUILD_HINT;
      if (headroom) {
        // The whole tree's excess, after the file that does not fit.
        hostFormat(room, sizeof room, "%s", roomHint());
        tail = room;
      }
      char text[2 * RESCAT_MAX_FILENAME + 1024];
      return rescatFailTwice(
          failure,
          fitHint(marker, catalog, order, catalog->name_rescatCatalog[order[fit.first_rescatFit]],
                  size, capacity - std::min(capacity, RESCAT_SRC_OFF + offset), fit.need_rescatFit,
                  capacity, tail, text, sizeof text),
          SPACE_MESSAGE, marker.arrSize_rescatMarker,
          static_cast<unsigned long long>(firstNeedPast(offset, size, capacity)));
    }
    case rescatFitKind::fits:
      break;
  }
  return true;
}

bool rescatStoreNames(const rescatMarker& marker, const rescatCatalog* catalog,
                      std::span<const std::uint32_t> order, std::span<rescatFR> records,
                      rescatStoreBuffers& buffers, std::uint64_t* dataStart,
                      rescatFailure* failure) {
  hostError err;
  clear(&err);
  std::uint64_t offset = RESCAT_FR_SIZE * std::uint64_t{order.size()};
  if (!seekTo(marker, offset, &err, failure)) {
    return false;
  }
  // The names lie back to back, so they go out in batches of whole names;
  // a failed write names the first name of its batch.
  std::array<char, RESCAT_NAME_BUFFER>& batch = buffers.names_rescatStoreBuffers;
  std::size_t used = 0;
  const char* first = nullptr;
  auto flush = [&] {
    if (used > 0 && hostFileWrite(marker.file_rescatMarker, batch.data(), used, &err) < 0) {
      return rescatFail(failure, &err, "Error: Cannot write name of %s in the target file\n",
                        first);
    }
    used = 0;
    return true;
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char* name = catalog->name_rescatCatalog[order[i]];
    records[i].name_rescatFR = static_cast<std::uint32_t>(offset);
    const std::size_t length = std::strlen(name) + 1;
    if (used + length > batch.size() && !flush()) {
      return false;
    }
    if (length > batch.size()) {
      // Longer than any walked path can be; written on its own all the same.
      if (hostFileWrite(marker.file_rescatMarker, name, length, &err) < 0) {
        return rescatFail(failure, &err, "Error: Cannot write name of %s in the target file\n",
                          name);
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
  // The padding in front of the first file, inside the array.
  const std::uint64_t end = std::min(rescatAlign8(offset), capacityOf(marker) - RESCAT_SRC_OFF);
  const auto padding = static_cast<std::size_t>(end > offset ? end - offset : 0);
  if (used + padding > batch.size() && !flush()) {
    return false;
  }
  if (padding > 0) {
    if (used == 0) {
      first = catalog->name_rescatCatalog[order.back()];
    }
    std::memcpy(batch.data() + used, PADDING.data(), padding);
    used += padding;
  }
  if (!flush()) {
    return false;
  }
  *dataStart = rescatAlign8(offset);
  return true;
}

bool rescatStoreData(const rescatMarker& marker, std::uint64_t dataStart,
                     const rescatCatalog* catalog, std::span<const std::uint32_t> order,
                     std::span<rescatFR> records, rescatStoreBuffers& buffers, bool headroom,
                     const rescatSink& sink, rescatFailure* failure) {
  hostError err;
  clear(&err);
  std::span<std::uint8_t> buffer = buffers.copy_rescatStoreBuffers;
  const std::uint64_t capacity = capacityOf(marker);
  // Where the array ends, from SrcOff.
  const std::uint64_t arrayEnd = capacity - RESCAT_SRC_OFF;
  std::uint64_t offset = dataStart;
  std::size_t from = 0;
  if (buffers.workers_rescatStoreBuffers > 1 && order.size() > 1 &&
      rescatStoreDataInParallel(marker, dataStart, catalog, order, records,
                                buffers.workers_rescatStoreBuffers, sink, &from, &offset,
                                failure) == rescatParallelStore::failed) {
    return false;
  }
  // One seek: each file's padding ends where the next file goes.
  if (!seekTo(marker, offset, &err, failure)) {
    return false;
  }
  for (std::size_t i = from; i < order.size(); ++i) {
    const char* path = catalog->name_rescatCatalog[order[i]];
    hostFile* file = hostFileOpen(path, HOST_FILE_READ, &err);
    if (file == nullptr) {
      return rescatFail(failure, &err, "Error: Cannot read file %s\n", path);
    }
    records[i].offset_rescatFR = static_cast<std::uint32_t>(offset);
    std::uint64_t size = 0;
    if (!copyFile(marker, offset, file, path, buffer, &size, &err, failure)) {
      hostError ignored{};
      hostFileClose(file, &ignored);
      return false;
    }
    hostFileClose(file, &err);
    records[i].size_rescatFR = static_cast<std::uint32_t>(size);
    records[i].attrib_rescatFR = 0;
    // The padding, inside the array (whose end lies on a word, not always
    // on 8 bytes).
    const std::uint64_t end = std::min(offset + rescatAlign8(size), arrayEnd);
    if (end > offset + size &&
        hostFileWrite(marker.file_rescatMarker, PADDING.data(),
                      static_cast<std::size_t>(end - offset - size), &err) < 0) {
      return rescatFail(failure, &err, "Error: Cannot write %s in the target file\n", path);
    }
    rescatMessage(sink.messages_rescatSink, "\"%s\", size = %llu\n", path,
                  static_cast<unsigned long long>(size));
    // Each line as soon as its file is stored, for a log that is followed
    // while the build runs.
    hostFlush(sink.messages_rescatSink);
    offset += rescatAlign8(size);
  }
  // Zeros from the last file's padding to the array's end: the room that a
  // tree which needs less than the array leaves.
  const std::uint64_t filled = std::min(offset, arrayEnd);
  if (filled < arrayEnd) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    for (std::uint64_t left = arrayEnd - filled; left > 0;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      if (hostFileWrite(marker.file_rescatMarker, buffer.data(), count, &err) < 0) {
        return rescatFail(failure, &err,
                          "Error: Cannot clear the rest of the array in the target file\n");
      }
      left -= count;
    }
  }
  rescatReportStore(marker, offset, catalog->count_rescatCatalog, headroom, sink);
  return true;
}

void rescatReportStore(const rescatMarker& marker, std::uint64_t end, std::uint32_t count,
                       bool headroom, const rescatSink& sink) {
  const std::uint64_t capacity = capacityOf(marker);
  const std::uint64_t totalBytes = end + RESCAT_SRC_OFF;
  const int stream = sink.messages_rescatSink;
  rescatMessage(stream, "totalBytes = %llu, arrSize = %llu File=%u\n",
                static_cast<unsigned long long>(totalBytes),
                static_cast<unsigned long long>((totalBytes + 3) / 4), count);
  rescatMessage(stream, "totalBytes rsvd = %llu, arrSize rsvd =%u, Files rsvd = %u\n",
                static_cast<unsigned long long>(capacity), marker.arrSize_rescatMarker,
                marker.numFiles_rescatMarker);
  if (headroom) {
    rescatMessage(
        stream, "headroom = %llu bytes free after the files, %llu of %llu bytes used\n",
        static_cast<unsigned long long>(capacity > totalBytes ? capacity - totalBytes : 0),
        static_cast<unsigned long long>(totalBytes), static_cast<unsigned long long>(capacity));
  }
}

bool rescatStoreVersion(const rescatMarker& marker, std::uint32_t version, rescatFailure* failure) {
  hostError err;
  clear(&err);
  const std::int64_t versionAt = positionOf(marker, 0) - (RESCAT_ARR_HDR - 4);
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET, versionAt, &err) != 0) {
    return rescatFail(failure, &err, "Error: Cannot seek to vsn offset %lld in file\n",
                      static_cast<long long>(versionAt));
  }
  std::array<std::uint8_t, 4> word;
  rescatPutWord(word.data(), version);
  if (hostFileWrite(marker.file_rescatMarker, word.data(), word.size(), &err) < 0) {
    return rescatFail(failure, &err, "Error: Cannot write versin in the target file\n");
  }
  return true;
}

bool rescatStoreRecords(const rescatMarker& marker, std::span<const rescatFR> records,
                        rescatStoreBuffers& buffers, rescatFailure* failure) {
  hostError err;
  clear(&err);
  if (!seekTo(marker, 0, &err, failure)) {
    return false;
  }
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
    return rescatFail(failure, &err, "Error: Cannot write header in the target file\n");
  }
  return true;
}
