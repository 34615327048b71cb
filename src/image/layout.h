// The embedded-file image: the word array that the generated source
// reserves, the store phase fills in place and the generated accessors read.
//
//   position          length        content
//   0                 16            marker: RESCAT_PATTERN_0 .. RESCAT_PATTERN_3
//   16                16            header: create version, store version,
//                                   NUMFILES, ARRSIZE
//   32 (SrcOff)       16 n          one rescatFR per file
//   32 + 16 n         N             the names, each with its NUL
//   32 + 16 n + a(N)  sum a(size)   the contents, each padded to 8 bytes
//
// a() is rescatAlign8, n the number of files and N the names' total length
// with their terminators.  Every word is a little-endian uint32; every stored
// offset counts from SrcOff.  Records, names and contents share one order.
// The create phase sizes the image with rescatTotalBytes, and the store's
// checks (image/fit.h) place the files with the same totals, so the two
// cannot disagree.
#pragma once

#include <array>
#include <cstdint>

// The marker words, and the same 16 bytes as they lie in a library file.
inline constexpr std::uint32_t RESCAT_PATTERN_0 = 0x97C6DEDDu;
inline constexpr std::uint32_t RESCAT_PATTERN_1 = 0xAEE8D7ACu;
inline constexpr std::uint32_t RESCAT_PATTERN_2 = 0xEDA80000u;
inline constexpr std::uint32_t RESCAT_PATTERN_3 = 0x00000001u;
inline constexpr std::array<std::uint32_t, 4> RESCAT_PATTERN = {RESCAT_PATTERN_0, RESCAT_PATTERN_1,
                                                                RESCAT_PATTERN_2, RESCAT_PATTERN_3};
inline constexpr std::uint32_t RESCAT_PATLEN = 16;
inline constexpr std::array<std::uint8_t, RESCAT_PATLEN> RESCAT_PATTERN_BYTES = {
    0xDD, 0xDE, 0xC6, 0x97, 0xAC, 0xD7, 0xE8, 0xAE, 0x00, 0x00, 0xA8, 0xED, 0x01, 0x00, 0x00, 0x00};

// The header: four words after the marker.
inline constexpr std::uint32_t RESCAT_ARR_HDR = 16;
inline constexpr int RESCAT_HDR_CREATE_VERSION = 0;  // hostLibVersion of the create phase
inline constexpr int RESCAT_HDR_STORE_VERSION = 1;   // 0, then hostLibVersion of the store phase
inline constexpr int RESCAT_HDR_NUMFILES = 2;        // the number of records reserved
inline constexpr int RESCAT_HDR_ARRSIZE = 3;         // the array's length in words

// SrcOff: the first record, and the origin of every stored offset.
inline constexpr std::uint32_t RESCAT_SRC_OFF = RESCAT_PATLEN + RESCAT_ARR_HDR;

// One file's record, 16 bytes.
struct rescatFR {
  std::uint32_t offset_rescatFR;  // first byte of the contents, from SrcOff; a multiple of 8
  std::uint32_t name_rescatFR;    // first byte of the name, from SrcOff
  std::uint32_t size_rescatFR;    // length of the contents in bytes
  std::uint32_t attrib_rescatFR;  // always 0
};
inline constexpr std::uint32_t RESCAT_FR_SIZE = 16;
static_assert(sizeof(rescatFR) == RESCAT_FR_SIZE);

// The largest image the 32-bit positions can address: a multiple of 8.
inline constexpr std::uint64_t RESCAT_MAX_IMAGE_BYTES = 0xFFFFFFF8u;

// x rounded up to the next multiple of 8.
constexpr std::uint64_t rescatAlign8(std::uint64_t x) {
  return (x + 7) & ~std::uint64_t{7};
}

// The quantities the image's size follows from.  They are kept in 64 bits so
// that a sum past 4 GiB shows as such instead of wrapping to a small image.
struct rescatImageTotals {
  std::uint64_t files_rescatImageTotals = 0;  // n
  std::uint64_t names_rescatImageTotals = 0;  // N: each name's length plus 1
  std::uint64_t data_rescatImageTotals = 0;   // the contents' lengths, each rounded up to 8
};

// Counts one file with a name of nameLength bytes and size bytes of contents.
constexpr void rescatCountFile(rescatImageTotals& totals, std::uint64_t nameLength,
                               std::uint64_t size) {
  totals.files_rescatImageTotals += 1;
  totals.names_rescatImageTotals += nameLength + 1;
  totals.data_rescatImageTotals += rescatAlign8(size);
}

// Where the names end, from SrcOff: the records, then the names.
constexpr std::uint64_t rescatNamesEnd(const rescatImageTotals& totals) {
  return RESCAT_FR_SIZE * totals.files_rescatImageTotals + totals.names_rescatImageTotals;
}

// Where the first file's contents go, from SrcOff: the names' end padded to 8.
constexpr std::uint64_t rescatDataStart(const rescatImageTotals& totals) {
  return rescatAlign8(rescatNamesEnd(totals));
}

// The image's length in bytes: marker, header, records, names padded to 8,
// contents.  A multiple of 8; more than RESCAT_MAX_IMAGE_BYTES when the files
// cannot be embedded.
constexpr std::uint64_t rescatTotalBytes(const rescatImageTotals& totals) {
  return RESCAT_SRC_OFF + rescatDataStart(totals) + totals.data_rescatImageTotals;
}

// The array's length in words for an image of totalBytes bytes.
constexpr std::uint32_t rescatArraySize(std::uint32_t totalBytes) {
  return totalBytes / 4 + (totalBytes % 4 != 0);
}

// The little-endian word at bytes, and its inverse.
constexpr std::uint32_t rescatGetWord(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}
constexpr void rescatPutWord(std::uint8_t* bytes, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}
