// Library files as tests and fuzz targets make them: an array between bytes
// of their own, so that every byte a store writes, and every byte it must
// not, can be seen; and the bytes a store must leave there, worked out apart
// from the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/marker_bytes.h"
#include "kit/temp_dir.h"

// --- Bytes -----------------------------------------------------------------

// size bytes of a pattern without 0xDD, different for each seed.
std::string rescatFiller(std::size_t size, int seed = 0);

// size bytes that run through every byte value, NUL and 0xDD included, from
// seed on: data files whose bytes must reach the library unchanged.
std::string rescatPatterned(std::size_t size, unsigned seed);

// size rounded up to a multiple of 8, as the image pads names and contents.
std::uint64_t rescatRoundUp8(std::uint64_t size);

// --- The image -------------------------------------------------------------

// One data file as the image holds it: its name and its contents.
struct rescatImageFile {
  std::string name;
  std::string bytes;
};

// One file of a test tree: its name in the image, where it lies, its bytes.
struct rescatTreeFile {
  std::string name;
  std::string path;  // relative to the tree's directory
  std::string bytes;
};

// Writes every file of files below dir.
void rescatWriteTree(const rescatTempDir& dir, const std::vector<rescatTreeFile>& files);
// The files as the image holds them.
std::vector<rescatImageFile> rescatImageFilesOf(const std::vector<rescatTreeFile>& files);

// Where a store puts each file's name and contents, counted from SrcOff
// (the first record), for files in image order; and the image's length.
struct rescatImagePlaces {
  std::vector<std::uint64_t> name;
  std::vector<std::uint64_t> data;
  std::uint64_t totalBytes = 0;  // from the marker's first byte
};
rescatImagePlaces rescatPlacesOf(const std::vector<rescatImageFile>& files);

// The image's length in bytes for files, as the create phase sizes it.
std::uint64_t rescatImageBytes(const std::vector<rescatImageFile>& files);

// --- Library files ---------------------------------------------------------

// What the array's header holds.
struct rescatLibraryShape {
  std::uint32_t version;   // the create version
  std::uint32_t numFiles;  // NUMFILES
  std::uint32_t arrSize;   // ARRSIZE, in words
};

// The header for files: this host's version and the numbers that the
// create phase would have compiled in.
rescatLibraryShape rescatShapeFor(const std::vector<rescatImageFile>& files);

// The header's 16 bytes for shape, with storeVersion as the store version.
std::string rescatHeaderBytes(const rescatLibraryShape& shape, std::uint32_t storeVersion = 0);

// head, the array (marker, header with a store version of 0, then fill in
// every byte up to 4 x arrSize), tail.
std::string rescatLibraryBytes(const rescatLibraryShape& shape, std::string_view head,
                               std::string_view tail, char fill);

// The library file of the store tests: rescatLibraryHead() (100 bytes),
// the array, whose bytes after the header hold RESCAT_OLD_BYTE, then
// rescatLibraryTail() (333 bytes).
inline constexpr std::size_t RESCAT_ARRAY_AT = 100;
inline constexpr char RESCAT_OLD_BYTE = '\xAA';
const std::string& rescatLibraryHead();
const std::string& rescatLibraryTail();
std::string rescatLibraryFile(const rescatLibraryShape& shape);

// --- After a store ---------------------------------------------------------

// library, whose marker begins at marker, as a store of files (in image
// order) leaves it: the store version set to the create version, then the
// records, names and contents at their places, and zeros over every other
// byte of the array after the header; every byte outside the array as it
// was.
std::string rescatStoredLibrary(std::string library, std::size_t marker,
                                const std::vector<rescatImageFile>& files);

// --- The store's long messages ---------------------------------------------

// head, a stored array for files (given in image order) as the store phase
// lays it out, tail: marker, header (this host's version in both version
// words), records, names and contents, every other byte 0.  The array has
// no room to spare.
std::string rescatStoredLibraryBytes(const std::vector<rescatImageFile>& files,
                                     std::string_view head, std::string_view tail);

// The store phase's two long messages, as the tool prints them: the file
// count that differs, and the data that does not fit (ARRSIZE in words, the
// need in bytes from the marker's first byte).
std::string rescatCountMessage(std::uint64_t reserved, std::uint64_t storing);
std::string rescatSpaceMessage(std::uint32_t arrSize, std::uint64_t need);
