/*
 * Reads and writes the marker and the 32-bit header words in a file's bytes. rescatArrayAt gives
 * the marker position that rescatHeaderWord takes, and that one steps over the marker to the word
 * with the given index.
 */
#include "kit/marker_bytes.h"

#include "image/layout.h"

std::string rescatMarkerBytes() {
  return {reinterpret_cast<const char*>(RESCAT_PATTERN_BYTES.data()), RESCAT_PATTERN_BYTES.size()};
}

std::string rescatWordBytes(std::uint32_t word) {
  std::string bytes(4, '\0');
  rescatPutWord(reinterpret_cast<std::uint8_t*>(bytes.data()), word);
  return bytes;
}

std::uint32_t rescatWordAt(std::string_view bytes, std::size_t position) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) {
    // The cast keeps a char of 0x80 or more from being sign-extended over the higher bytes. Going
    // from the last byte down puts the first one lowest: 01 02 00 00 gives 0x0201, or 513.
    word = word << 8 | static_cast<std::uint8_t>(bytes[position + static_cast<std::size_t>(i)]);
  }
  return word;
}

void rescatSetWordAt(std::string& bytes, std::size_t position, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[position + i] = static_cast<char>(word >> (8 * i) & 0xFF);
  }
}

rescatMarkerHits rescatMarkerIn(std::string_view bytes) {
  const std::string marker = rescatMarkerBytes();
  rescatMarkerHits hits;
  for (std::size_t at = bytes.find(marker); at != std::string_view::npos;
       at = bytes.find(marker, at + 1)) {
    hits.first = hits.count == 0 ? at : hits.first;
    ++hits.count;
  }
  return hits;
}

std::size_t rescatArrayAt(std::string_view bytes) {
  const std::size_t at = bytes.find(rescatMarkerBytes());
  // npos is ruled out first, as the subtraction has a meaning only after a hit.
  if (at == std::string_view::npos || bytes.size() - at < RESCAT_SRC_OFF) {
    return std::string_view::npos;
  }
  return at;
}

std::uint32_t rescatHeaderWord(std::string_view bytes, std::size_t marker, int word) {
  return rescatWordAt(bytes, marker + RESCAT_PATLEN + 4 * static_cast<std::size_t>(word));
}
