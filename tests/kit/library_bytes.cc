#include "kit/library_bytes.h"

#include <algorithm>

#include "host/host_version.h"
#include "image/layout.h"

std::string rescatFiller(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The remainder stays within 0 to 199, below 0xDD (221), so the marker cannot occur in the
    // filler. Seed 1 begins 13, 20, 27.
    bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13) % 200);
  }
  return bytes;
}

// Adding 7 before the division lifts a size that is not a multiple of 8 to the next one: 0 stays
// 0, 1 gives 8, 8 stays 8 and 9 gives 16.
std::uint64_t rescatRoundUp8(std::uint64_t size) {
  return (size + 7) / 8 * 8;
}

void rescatWriteTree(const rescatTempDir& dir, const std::vector<rescatTreeFile>& files) {
  for (const rescatTreeFile& file : files) {
    dir.write(file.path, file.bytes);
  }
}

std::vector<rescatImageFile> rescatImageFilesOf(const std::vector<rescatTreeFile>& files) {
  std::vector<rescatImageFile> image;
  for (const rescatTreeFile& file : files) {
    image.push_back({file.name, file.bytes});
  }
  return image;
}

// Records of 16 bytes come first, then the names packed together, each with its NUL, then the
// contents, each starting on a multiple of 8. For names "a" and "bc" with 3 and 8 bytes of
// contents, the names lie at 32 and 34 and end at 37, the contents lie at 40 and 48, and the total
// is 32 + 56 = 88.
rescatImagePlaces rescatPlacesOf(const std::vector<rescatImageFile>& files) {
  rescatImagePlaces places;
  std::uint64_t at = 16 * files.size();
  for (const rescatImageFile& file : files) {
    places.name.push_back(at);
    at += file.name.size() + 1;
  }
  at = rescatRoundUp8(at);
  for (const rescatImageFile& file : files) {
    places.data.push_back(at);
    at += rescatRoundUp8(file.bytes.size());
  }
  places.totalBytes = 32 + at;
  return places;
}

std::uint64_t rescatImageBytes(const std::vector<rescatImageFile>& files) {
  return rescatPlacesOf(files).totalBytes;
}

// The total is a multiple of 8, so the division into 4-byte words leaves no remainder: 88 bytes
// give 22 words.
rescatLibraryShape rescatShapeFor(const std::vector<rescatImageFile>& files) {
  return {hostLibVersion(), static_cast<std::uint32_t>(files.size()),
          static_cast<std::uint32_t>(rescatImageBytes(files) / 4)};
}

std::string rescatHeaderBytes(const rescatLibraryShape& shape, std::uint32_t storeVersion) {
  return rescatWordBytes(shape.version) + rescatWordBytes(storeVersion) +
         rescatWordBytes(shape.numFiles) + rescatWordBytes(shape.arrSize);
}

std::string rescatLibraryBytes(const rescatLibraryShape& shape, std::string_view head,
                               std::string_view tail, char fill) {
  std::string bytes(head);
  bytes += rescatMarkerBytes() + rescatHeaderBytes(shape);
  const std::size_t array = 4 * std::size_t{shape.arrSize};
  // Marker and header already fill 32 bytes. For an arrSize below 8 words the unsigned subtraction
  // would wrap, so nothing is filled and the array keeps those 32 bytes.
  bytes.append(array > 32 ? array - 32 : 0, fill);
  bytes += tail;
  return bytes;
}

const std::string& rescatLibraryHead() {
  static const std::string head = rescatFiller(RESCAT_ARRAY_AT, 1);
  return head;
}

const std::string& rescatLibraryTail() {
  static const std::string tail = rescatFiller(333, 2);
  return tail;
}

std::string rescatLibraryFile(const rescatLibraryShape& shape) {
  return rescatLibraryBytes(shape, rescatLibraryHead(), rescatLibraryTail(), RESCAT_OLD_BYTE);
}

std::string rescatPatterned(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // 7 is odd, so the low byte takes all 256 values before it repeats.
    bytes[i] = static_cast<char>((seed + 7 * i) & 0xFF);
  }
  return bytes;
}

std::string rescatStoredLibrary(std::string library, std::size_t marker,
                                const std::vector<rescatImageFile>& files) {
  const rescatImagePlaces places = rescatPlacesOf(files);
  const std::size_t srcOff = marker + 32;
  rescatSetWordAt(library, marker + RESCAT_PATLEN + 4 * RESCAT_HDR_STORE_VERSION,
                  rescatHeaderWord(library, marker, RESCAT_HDR_CREATE_VERSION));
  // Every byte of the array after the header is written: zeros wherever no
  // record, name or contents go.
  const std::size_t arrayEnd =
      std::min(library.size(),
               marker + 4 * std::size_t{rescatHeaderWord(library, marker, RESCAT_HDR_ARRSIZE)});
  // The array's end is capped at the library's end. When no byte lies past the header, the length
  // below would wrap, so the clearing is skipped.
  if (arrayEnd > srcOff) {
    library.replace(srcOff, arrayEnd - srcOff, std::string(arrayEnd - srcOff, '\0'));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const rescatImageFile& file = files[i];
    // A record is four words: contents offset, name offset, contents size and 0. The offsets count
    // from srcOff, not from the marker. For files that fit, each replacement is as long as what it
    // replaces, so the bytes behind the array do not move.
    library.replace(srcOff + 16 * i, 16,
                    rescatWordBytes(static_cast<std::uint32_t>(places.data[i])) +
                        rescatWordBytes(static_cast<std::uint32_t>(places.name[i])) +
                        rescatWordBytes(static_cast<std::uint32_t>(file.bytes.size())) +
                        rescatWordBytes(0));
    library.replace(srcOff + places.name[i], file.name.size() + 1, file.name + '\0');
    library.replace(srcOff + places.data[i], file.bytes.size(), file.bytes);
  }
  return library;
}

std::string rescatStoredLibraryBytes(const std::vector<rescatImageFile>& files,
                                     std::string_view head, std::string_view tail) {
  // The marker begins right where head ends, so head's size is its position.
  return rescatStoredLibrary(rescatLibraryBytes(rescatShapeFor(files), head, tail, '\0'),
                             head.size(), files);
}

std::string rescatCountMessage(std::uint64_t reserved, std::uint64_t storing) {
  return "Error: Number of files computed during create phase does not match the one in store "
         "phase: reserved: " +
         std::to_string(reserved) + " storing: " + std::to_string(storing) +
         "\nThis is a problem where number of files accessible during create phase(rescat -c) do "
         "not match the ones in final store phase (rescat -s). Please rerun gmake -r clean_vtxei "
         "and gmake -r libvtxei\nIf problem persists make sure that the files are accessible in "
         "both phases by listing them from each directory specifed in rescat.\n";
}

std::string rescatSpaceMessage(std::uint32_t arrSize, std::uint64_t need) {
  return "Error: Insufficient space to store data: reserved: " + std::to_string(arrSize) +
         " storing: " + std::to_string(need) +
         " phase(rescat -c) do not match the ones in final store phase (rescat -s). Please rerun "
         "\"gmake -r clean_vtxei and gmake -r libvtxei\".\nIf problem persists make sure that the "
         "files are accessible in both phases by listing them from each directory specifed in "
         "rescat.\n";
}
