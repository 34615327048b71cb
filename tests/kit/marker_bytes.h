// The marker and the words of a library file's bytes, and the plain search
// for the marker that the tool's own search is held against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The 16 marker bytes as they lie in a library file.
std::string rescatMarkerBytes();

// word as 4 little-endian bytes.
std::string rescatWordBytes(std::uint32_t word);
// The little-endian word at position of bytes, which must hold 4 bytes there.
std::uint32_t rescatWordAt(std::string_view bytes, std::size_t position);
// Overwrites the 4 bytes at position of bytes with word, little-endian.
void rescatSetWordAt(std::string& bytes, std::size_t position, std::uint32_t word);

// Where the marker's 16 bytes first lie in a file's bytes, and how often
// they occur there.
struct rescatMarkerHits {
  std::size_t first = std::string_view::npos;  // npos when count is 0
  int count = 0;
};
rescatMarkerHits rescatMarkerIn(std::string_view bytes);

// Where the array of bytes begins: the first occurrence of the marker when
// a whole header follows it, else npos.  No occurrence can begin inside
// another (0xDD occurs once in the marker), so when the first one has no
// whole header, no later one has either.
std::size_t rescatArrayAt(std::string_view bytes);

// Header word `word` (RESCAT_HDR_CREATE_VERSION ...) of the array whose
// marker begins at marker in bytes.
std::uint32_t rescatHeaderWord(std::string_view bytes, std::size_t marker, int word);
