#include "inspect/json.h"

#include <cstring>

#include "host/host_console.h"

namespace {

// The length of the well-formed UTF-8 sequence that begins at bytes[i] (the
// shortest form of a scalar value: no overlong form, no surrogate, nothing
// above U+10FFFF), or 0 when none begins there.  bytes[i] is 0x80 or above.
std::size_t utf8Length(const unsigned char* bytes, std::size_t i, std::size_t length) {
  const unsigned char lead = bytes[i];
  std::size_t size = 0;
  unsigned char low = 0x80;  // the bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (length - i < size || bytes[i + 1] < low || bytes[i + 1] > high) {
    return 0;
  }
  for (std::size_t k = 2; k < size; ++k) {
    if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
      return 0;
    }
  }
  return size;
}

}  // namespace

void rescatJsonString(const char* text, std::size_t length) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Runs of bytes that need no escape go out in one write.
  hostWrite(HOST_STDOUT, "\"", 1);
  std::size_t plain = 0;
  for (std::size_t i = 0; i < length;) {
    const unsigned char byte = bytes[i];
    if (byte >= 0x80) {
      if (const std::size_t size = utf8Length(bytes, i, length); size != 0) {
        i += size;
        continue;
      }
    } else if (byte != '"' && byte != '\\' && byte >= 0x20 && byte != 0x7F) {
      ++i;
      continue;
    }
    hostWrite(HOST_STDOUT, text + plain, i - plain);
    if (byte == '"' || byte == '\\') {
      const char pair[2] = {'\\', static_cast<char>(byte)};
      hostWrite(HOST_STDOUT, pair, sizeof pair);
    } else {
      // A control character as itself; a byte of no UTF-8 sequence as the
      // lone surrogate U+DC80 to U+DCFF that stands for it.
      const char high = byte >= 0x80 ? 'D' : '0';
      const char next = byte >= 0x80 ? 'C' : '0';
      const char code[6] = {'\\', 'u', high, next, digits[byte >> 4], digits[byte & 0xF]};
      hostWrite(HOST_STDOUT, code, sizeof code);
    }
    plain = ++i;
  }
  hostWrite(HOST_STDOUT, text + plain, length - plain);
  hostWrite(HOST_STDOUT, "\"", 1);
}

void rescatJsonText(const char* text) {
  if (text == nullptr) {
    hostPrintf("null");
    return;
  }
  rescatJsonString(text, std::strlen(text));
}

void rescatJsonKey(int indent, const char* key, bool first) {
  hostPrintf("%s\n%*s\"%s\": ", first ? "" : ",", indent, "", key);
}

void rescatJsonHex(std::uint32_t word) {
  hostPrintf("\"0x%08X\"", word);
}
