// Small text helpers of the tests: replacing, ASCII case, a word in
// hexadecimal, the sign of a comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// text with every occurrence of from, left to right, replaced by to; text
// as it is when from is empty.
std::string rescatReplaceAll(std::string text, std::string_view from, std::string_view to);

// text with a-z turned into A-Z, or A-Z into a-z; no other byte changes.
std::string rescatAsciiUpper(std::string text);
std::string rescatAsciiLower(std::string text);

// value in upper-case hexadecimal digits, without leading zeros ("%X").
std::string rescatHex(std::uint32_t value);
// bytes as two lower-case hexadecimal digits each, as the loader programs
// print a file's contents.
std::string rescatHexBytes(std::string_view bytes);

// -1, 0 or 1: the sign of a comparison's result.
inline int rescatSign(int result) {
  return (result > 0) - (result < 0);
}
