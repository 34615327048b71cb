/*
 * Compares the sizes in a library's stored records with those the catalog holds now. It reads the
 * records, then the names behind them, builds a map from name to stored size and walks the
 * catalog's files in order against it. Counts and offsets come from the file, so each is checked
 * before it sizes a buffer or indexes one, and a failed check gives an empty result rather than an
 * error.
 */
#include "image/grown.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "diagnostics/limits.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/layout.h"

namespace {

// count bytes at offset from SrcOff into bytes; false when they cannot all
// be read.
bool readAt(const rescatMarker& marker, std::uint64_t offset, std::uint8_t* bytes,
            std::size_t count) {
  hostError err{};
  if (hostFileSeek(marker.file_rescatMarker, HOST_SEEK_SET,
                   static_cast<std::int64_t>(marker.records_rescatMarker + offset), &err) != 0) {
    return false;
  }
  // A read may give fewer bytes than asked, so it goes on until count is reached; an error and a
  // read of nothing both end it with false.
  for (std::size_t got = 0; got < count;) {
    const int n = hostFileRead(marker.file_rescatMarker, bytes + got, count - got, &err);
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<rescatGrownFile> rescatGrownFiles(const rescatMarker& marker,
                                              const rescatCatalog* catalog,
                                              std::span<const std::uint32_t> order) {
  std::vector<rescatGrownFile> grown;
  const std::uint32_t n = marker.numFiles_rescatMarker;
  const std::uint64_t room = 4 * std::uint64_t{marker.arrSize_rescatMarker};
  // The last test must come before the subtraction and the allocation below: it keeps space from
  // wrapping and bounds the records' buffer by the array's size.
  if (marker.file_rescatMarker == nullptr || marker.storeVersion_rescatMarker == 0 ||
      marker.storeVersion_rescatMarker != marker.createVersion_rescatMarker || n == 0 ||
      room < RESCAT_SRC_OFF + RESCAT_FR_SIZE * std::uint64_t{n}) {
    return grown;
  }
  const std::uint64_t space = room - RESCAT_SRC_OFF;  // from SrcOff
  std::vector<std::uint8_t> records(RESCAT_FR_SIZE * std::size_t{n});
  if (!readAt(marker, 0, records.data(), records.size())) {
    return grown;
  }
  // The names lie behind the records; each ends within the longest a
  // catalog holds, and within the array.
  std::uint64_t namesEnd = records.size();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t name = rescatGetWord(records.data() + RESCAT_FR_SIZE * i + 4);
    if (name < records.size() || name >= space) {
      return grown;
    }
    // The end is cut to the array, so a name near its end does not make the read go past it.
    namesEnd = std::max(namesEnd, std::min(space, name + RESCAT_MAX_FILENAME));
  }
  std::vector<std::uint8_t> names(namesEnd - records.size());
  if (!readAt(marker, records.size(), names.data(), names.size())) {
    return grown;
  }
  std::map<std::string, std::uint64_t> stored;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* record = records.data() + RESCAT_FR_SIZE * i;
    // Offsets count from SrcOff but the buffer starts behind the records: with two files the
    // records take 32 bytes, and a name at 40 lies at 8. The check above keeps this from wrapping.
    const std::size_t at = rescatGetWord(record + 4) - records.size();
    const auto* text = reinterpret_cast<const char*>(names.data() + at);
    const std::size_t length = strnlen(text, names.size() - at);
    // No NUL before the buffer's end means the name is not whole, and the entire result is
    // dropped.
    if (length == names.size() - at) {
      return grown;
    }
    // A name stored twice keeps the larger size.
    std::uint64_t& size = stored[std::string(text, length)];
    // A name new to the map starts at 0, so its first size is taken.
    size = std::max<std::uint64_t>(size, rescatGetWord(record + 8));
  }
  for (const std::uint32_t index : order) {
    const auto found = stored.find(catalog->name_rescatCatalog[index]);
    // A file the library does not hold is skipped, as is one of equal or smaller size.
    if (found != stored.end() && catalog->size_rescatCatalog[index] > found->second) {
      grown.push_back({index, found->second, catalog->size_rescatCatalog[index]});
    }
  }
  return grown;
}
