// Library files made for tests: an array between bytes of their own, so
// that every byte a store writes, and every byte it must not, can be seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The 16 marker bytes as they lie in a library file.
std::string rescatMarkerBytes();

// word as 4 little-endian bytes.
std::string rescatWordBytes(std::uint32_t word);

// size bytes of a pattern without 0xDD, different for each seed.
std::string rescatFiller(std::size_t size, int seed = 0);

// One data file as the image holds it: its name and its contents.
struct rescatImageFile {
  std::string name;
  std::string bytes;
};

// The image's length in bytes for files, as the create phase sizes it.
std::uint64_t rescatImageBytes(const std::vector<rescatImageFile>& files);

// What the array's header holds.
struct rescatLibraryShape {
  std::uint32_t version;   // the create version
  std::uint32_t numFiles;  // NUMFILES
  std::uint32_t arrSize;   // ARRSIZE, in words
};

// The header for files: this host's version and the numbers that the
// create phase would have compiled in.
rescatLibraryShape rescatShapeFor(const std::vector<rescatImageFile>& files);

// head, the array (marker, header with a store version of 0, then fill in
// every byte up to 4 x arrSize), tail.
std::string rescatLibraryBytes(const rescatLibraryShape& shape, std::string_view head,
                               std::string_view tail, char fill);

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
