#include "kit/text.h"

#include <cstdio>
#include <utility>

std::string rescatReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty from matches at every position, so the loop below would never end.
  if (from.empty()) {
    return text;
  }
  // Stepping over the inserted text keeps it from being matched again: "a" to "aa" turns "aa" into
  // "aaaa" and stops.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

namespace {

// text with the letters from..to turned into those from first on.
std::string recased(std::string text, char from, char to, char first) {
  for (char& c : text) {
    c = c >= from && c <= to ? static_cast<char>(c - from + first) : c;
  }
  return text;
}

}  // namespace

std::string rescatAsciiUpper(std::string text) {
  return recased(std::move(text), 'a', 'z', 'A');
}

std::string rescatAsciiLower(std::string text) {
  return recased(std::move(text), 'A', 'Z', 'a');
}

std::string rescatHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

std::string rescatHexBytes(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}
