#include "image/marker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "host/host_error.h"
#include "host/host_file.h"
#include "image/layout.h"

namespace {

// The read buffer, in static storage rather than on the stack: 256 KiB is a
// quarter of the 1 MiB stack that Windows gives a program by default, and the
// store that follows the search needs its own large buffers.  One search runs
// at a time.
std::array<std::uint8_t, RESCAT_SEARCH_CHUNK> searchChunk;

// Takes the header that follows a marker whose last byte is chunk[end - 1],
// the chunk holding length bytes, into header.  False when the file ends
// inside the header, or the read of its rest fails (then *failed is set).
bool takeHeader(hostFile* file, std::span<std::uint8_t> chunk, std::size_t end, std::size_t length,
                const std::uint8_t** header, bool* failed, hostError* err) {
  const std::size_t held = length - end;
  if (held >= RESCAT_ARR_HDR) {
    *header = chunk.data() + end;
    return true;
  }
  // The rest of the header lies beyond this chunk: keep what is here and
  // read the missing bytes behind it.
  std::memmove(chunk.data(), chunk.data() + end, held);
  const std::size_t missing = RESCAT_ARR_HDR - held;
  const int got = hostFileRead(file, chunk.data() + held, missing, err);
  if (got != static_cast<int>(missing)) {
    *failed = got < 0;
    return false;
  }
  *header = chunk.data();
  return true;
}

// The end of a search that found no array: the file is closed unwritten.
rescatSearch notFound(hostFile* file, const char* path, hostError* err, rescatFailure* failure) {
  hostFileClose(file, err);
  std::string hint = path;
  hint +=
      " holds no array reserved by `rescat -c`: it was not linked from the source that "
      "`rescat -c` wrote, or it is not the library that the build made";
  rescatFailHinted(failure, nullptr, hint.c_str(), "Error: marker not found in %s\n", path);
  return rescatSearch::notFound;
}

// The end of a search whose read failed: the file is closed unwritten.
rescatSearch unreadable(hostFile* file, const char* path, const hostError* err,
                        rescatFailure* failure) {
  rescatFail(failure, err, "Error: Cannot read the target file %s\n", path);
  hostError ignored{};
  hostFileClose(file, &ignored);
  return rescatSearch::failed;
}

}  // namespace

rescatMarkerScan rescatScanMarker(hostFile* file, hostError* err) {
  rescatMarkerScan scan;
  // The match carries over from chunk to chunk.  Outside a partial match
  // memchr skips to the next 0xDD.  A mismatch retests only the byte at hand,
  // as a possible first byte: 0xDD occurs nowhere else in the marker, so no
  // occurrence can begin inside a partial match.
  std::array<std::uint8_t, RESCAT_SEARCH_CHUNK>& chunk = searchChunk;
  std::uint32_t matched = 0;
  std::uint64_t candidate = 0;
  std::uint64_t consumed = 0;
  for (std::size_t want = RESCAT_SEARCH_FIRST;; want = chunk.size()) {
    // A failed read ends the search as the end of the file does.
    const int got = hostFileRead(file, chunk.data(), want, err);
    if (got <= 0) {
      scan.readFailed_rescatMarkerScan = got < 0;
      return scan;
    }
    const auto length = std::min(static_cast<std::size_t>(got), want);
    if (consumed == 0) {
      scan.headLength_rescatMarkerScan = std::min(length, RESCAT_FILE_HEAD);
      std::memcpy(scan.head_rescatMarkerScan.data(), chunk.data(),
                  scan.headLength_rescatMarkerScan);
    }
    std::size_t k = 0;
    while (k < length) {
      if (matched == 0) {
        const void* next = std::memchr(chunk.data() + k, RESCAT_PATTERN_BYTES[0], length - k);
        if (next == nullptr) {
          break;
        }
        k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - chunk.data());
        candidate = consumed + k;
        matched = 1;
        ++k;
      } else if (chunk[k] == RESCAT_PATTERN_BYTES[matched]) {
        ++matched;
        ++k;
      } else {
        matched = 0;  // chunk[k] is looked at again, as a first byte
        continue;
      }
      if (matched < RESCAT_PATLEN) {
        continue;
      }
      const std::uint8_t* header = nullptr;
      if (!takeHeader(file, chunk, k, length, &header, &scan.readFailed_rescatMarkerScan, err)) {
        // The file ends inside this marker's header: there is no array.
        return scan;
      }
      scan.found_rescatMarkerScan = true;
      scan.position_rescatMarkerScan = candidate;
      for (std::size_t word = 0; word < scan.header_rescatMarkerScan.size(); ++word) {
        scan.header_rescatMarkerScan[word] = rescatGetWord(header + 4 * word);
      }
      return scan;
    }
    consumed += length;
  }
}

rescatOtherArrays rescatScanOtherArrays(hostFile* file, std::uint64_t first, std::uint32_t arrSize,
                                        hostError* err) {
  rescatOtherArrays others;
  std::uint64_t at = first;
  std::uint32_t words = arrSize;
  for (;;) {
    // An array takes at least its marker, its header and one record's room.
    const std::uint64_t behind =
        at + std::max<std::uint64_t>(4 * std::uint64_t{words}, RESCAT_SRC_OFF);
    if (hostFileSeek(file, HOST_SEEK_SET, static_cast<std::int64_t>(behind), err) != 0) {
      others.readFailed_rescatOtherArrays = true;
      return others;
    }
    const rescatMarkerScan scan = rescatScanMarker(file, err);
    if (!scan.found_rescatMarkerScan) {
      others.readFailed_rescatOtherArrays = scan.readFailed_rescatMarkerScan;
      return others;
    }
    at = behind + scan.position_rescatMarkerScan;
    words = scan.header_rescatMarkerScan[RESCAT_HDR_ARRSIZE];
    if (others.count_rescatOtherArrays < RESCAT_OTHER_ARRAYS_SHOWN) {
      others.positions_rescatOtherArrays[others.count_rescatOtherArrays] = at;
      others.arrSizes_rescatOtherArrays[others.count_rescatOtherArrays] = words;
    }
    ++others.count_rescatOtherArrays;
  }
}

rescatSearch rescatFindMarker(const char* path, rescatMarker* found, rescatFailure* failure) {
  rescatMarker& marker = *found;
  marker = rescatMarker{};
  hostError err;
  err.code_hostError = 0;
  err.info_hostError[0] = '\0';
  hostFile* file = hostFileOpen(path, HOST_FILE_UPDATE, &err);
  if (file == nullptr) {
    rescatFail(failure, &err, "Error: can't write to %s\n", path);
    return rescatSearch::failed;
  }
  // Another store into the same library finishes before this one reads it.
  if (hostFileLock(file, &err) < 0) {
    rescatFail(failure, &err, "Error: Cannot lock the target file %s\n", path);
    hostError ignored{};
    hostFileClose(file, &ignored);
    return rescatSearch::failed;
  }
  const rescatMarkerScan scan = rescatScanMarker(file, &err);
  // A read that fails is no missing marker: the library may hold one.
  if (scan.readFailed_rescatMarkerScan) {
    return unreadable(file, path, &err, failure);
  }
  if (!scan.found_rescatMarkerScan) {
    return notFound(file, path, &err, failure);
  }
  // A library carries one image: with two arrays linked in (two sources
  // that `rescat -c` wrote, two prefixes) the store would fill the first
  // and leave the other empty, whichever the library's code uses.
  const rescatOtherArrays others = rescatScanOtherArrays(
      file, scan.position_rescatMarkerScan, scan.header_rescatMarkerScan[RESCAT_HDR_ARRSIZE], &err);
  if (others.readFailed_rescatOtherArrays) {
    return unreadable(file, path, &err, failure);
  }
  if (others.count_rescatOtherArrays > 0) {
    std::string where = std::to_string(scan.position_rescatMarkerScan);
    const std::uint32_t shown =
        std::min<std::uint32_t>(others.count_rescatOtherArrays, RESCAT_OTHER_ARRAYS_SHOWN);
    for (std::uint32_t i = 0; i < shown; ++i) {
      where += (i + 1 == others.count_rescatOtherArrays ? " and " : ", ") +
               std::to_string(others.positions_rescatOtherArrays[i]);
    }
    if (shown < others.count_rescatOtherArrays) {
      where += " and more";
    }
    hostError ignored{};
    hostFileClose(file, &ignored);
    rescatFail(failure, nullptr,
               "Error: %s holds %u arrays reserved by `rescat -c`, at bytes %s; a library carries "
               "one image, so nothing is stored\n",
               path, others.count_rescatOtherArrays + 1, where.c_str());
    return rescatSearch::failed;
  }
  marker.found_rescatMarker = true;
  marker.records_rescatMarker = scan.position_rescatMarkerScan + RESCAT_SRC_OFF;
  marker.file_rescatMarker = file;
  marker.createVersion_rescatMarker = scan.header_rescatMarkerScan[RESCAT_HDR_CREATE_VERSION];
  marker.storeVersion_rescatMarker = scan.header_rescatMarkerScan[RESCAT_HDR_STORE_VERSION];
  marker.numFiles_rescatMarker = scan.header_rescatMarkerScan[RESCAT_HDR_NUMFILES];
  marker.arrSize_rescatMarker = scan.header_rescatMarkerScan[RESCAT_HDR_ARRSIZE];
  marker.head_rescatMarker = scan.head_rescatMarkerScan;
  marker.headLength_rescatMarker = scan.headLength_rescatMarkerScan;
  return rescatSearch::found;
}

rescatSearch rescatFindCurrentMarker(const char* path, rescatMarker* marker,
                                     rescatFailure* failure) {
  for (int round = 0; round < RESCAT_MOST_REPLACED; ++round) {
    const rescatSearch search = rescatFindMarker(path, marker, failure);
    if (search != rescatSearch::found) {
      return search;
    }
    hostError err{};
    hostFileId opened{};
    hostFileId named{};
    int at = hostFileIdentity(marker->file_rescatMarker, &opened, &err);
    if (at == 0) {
      at = hostPathIdentity(path, &named, &err);
    }
    if (at == 0 && opened.volume_hostFileId == named.volume_hostFileId &&
        opened.file_hostFileId == named.file_hostFileId) {
      return search;
    }
    hostError ignored{};
    hostFileClose(marker->file_rescatMarker, &ignored);
    *marker = rescatMarker{};
    if (at < 0) {
      rescatFail(failure, &err, "Error: Cannot read the status of the target file %s\n", path);
      return rescatSearch::failed;
    }
    // Another file at the name, or none (HOST_PATH_ABSENT): the search
    // opens what is there now, and says so when nothing is.
  }
  rescatFail(failure, nullptr,
             "Error: The target file %s was replaced %d times while this store waited for its "
             "lock\n",
             path, RESCAT_MOST_REPLACED);
  return rescatSearch::failed;
}
