#include "inspect/json.h"

#include <cstring>

#include "host/host.h"

void rescatJsonString(const char* bytes, std::size_t length) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // Runs of bytes that need no escape go out in one write.
  hostWrite(HOST_STDOUT, "\"", 1);
  std::size_t plain = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool escaped = byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x7F;
    if (!escaped) {
      continue;
    }
    hostWrite(HOST_STDOUT, bytes + plain, i - plain);
    plain = i + 1;
    if (byte == '"' || byte == '\\') {
      const char pair[2] = {'\\', static_cast<char>(byte)};
      hostWrite(HOST_STDOUT, pair, sizeof pair);
    } else {
      const char code[6] = {'\\', 'u', '0', '0', digits[byte >> 4], digits[byte & 0xF]};
      hostWrite(HOST_STDOUT, code, sizeof code);
    }
  }
  hostWrite(HOST_STDOUT, bytes + plain, length - plain);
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
