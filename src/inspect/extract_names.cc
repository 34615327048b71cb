#include "inspect/extract_names.h"

#include <array>
#include <cstring>
#include <string_view>

#include "catalog/separator.h"

namespace {

char folded(char c, bool windowsRules) {
  return windowsRules && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A byte's place in the path order: the end first, then the separators,
// then every other byte by its unsigned value.  With the Windows rules every
// byte outside ASCII takes one place: how the file system folds the letters
// they spell depends on the code page and on the volume's own case table.
int rank(const char* text, std::size_t at, bool windowsRules) {
  const char c = text[at];
  if (c == '\0') {
    return -1;
  }
  if (rescatIsSeparator(c)) {
    return 0;
  }
  const auto byte = static_cast<unsigned char>(folded(c, windowsRules));
  return 1 + (windowsRules && byte >= 0x80 ? 0x80 : byte);
}

// The digits that follow COM and LPT in a device name: 1 to 9 and the
// superscripts one to three, in UTF-8 and in the Windows-1252 code page.
bool isPortNumber(std::string_view digit) {
  if (digit.size() == 1) {
    const auto c = static_cast<unsigned char>(digit[0]);
    return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
  }
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool isDeviceName(std::string_view component) {
  // The part in front of the first point is what Windows takes for a device.
  const std::string_view stem = component.substr(0, component.find('.'));
  constexpr std::array<std::string_view, 7> plain = {"con",    "prn",     "aux",   "nul",
                                                     "conin$", "conout$", "clock$"};
  std::array<char, 8> lower{};
  if (stem.size() > lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < stem.size(); ++i) {
    lower[i] = folded(stem[i], true);
  }
  const std::string_view name(lower.data(), stem.size());
  for (std::string_view device : plain) {
    if (name == device) {
      return true;
    }
  }
  return (name.starts_with("com") || name.starts_with("lpt")) && isPortNumber(name.substr(3));
}

// Why one component (no separator in it) cannot be a file or directory name.
const char* componentRefusal(std::string_view component, bool windowsRules) {
  if (component.empty()) {
    return "has an empty component";
  }
  if (component == ".") {
    return "has a . component";
  }
  if (component == "..") {
    return "has a .. component";
  }
  if (!windowsRules) {
    return nullptr;
  }
  for (char c : component) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) {
      return "has a byte that a Windows file name cannot hold";
    }
  }
  if (component.back() == '.' || component.back() == ' ') {
    return "has a component that ends with a point or a space";
  }
  if (isDeviceName(component)) {
    return "has a component that Windows takes for a device";
  }
  return nullptr;
}

}  // namespace

const char* rescatExtractRefusal(const char* name, bool windowsRules) {
  const std::string_view text(name);
  if (text.empty()) {
    return "is empty";
  }
  if (rescatIsSeparator(text[0])) {
    return "is absolute";
  }
  const char first = static_cast<char>(text[0] | 0x20);
  if (text.size() >= 2 && text[1] == ':' && first >= 'a' && first <= 'z') {
    return "begins with a drive letter";
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && !rescatIsSeparator(text[end])) {
      ++end;
    }
    if (const char* refusal = componentRefusal(text.substr(start, end - start), windowsRules)) {
      return refusal;
    }
    if (end == text.size()) {
      return nullptr;
    }
    start = end + 1;
  }
}

int rescatComparePaths(const char* a, const char* b, bool windowsRules) {
  for (std::size_t i = 0;; ++i) {
    const int x = rank(a, i, windowsRules);
    const int y = rank(b, i, windowsRules);
    if (x != y) {
      return x < y ? -1 : 1;
    }
    if (x < 0) {
      return 0;
    }
  }
}

bool rescatPathHolds(const char* a, const char* b, bool windowsRules) {
  std::size_t i = 0;
  for (; a[i] != '\0'; ++i) {
    if (rank(a, i, windowsRules) != rank(b, i, windowsRules)) {
      return false;
    }
  }
  return rescatIsSeparator(b[i]);
}

bool rescatDifferOutsideAscii(const char* a, const char* b) {
  for (std::size_t i = 0;; ++i) {
    const char x = rescatIsSeparator(a[i]) ? '/' : folded(a[i], true);
    const char y = rescatIsSeparator(b[i]) ? '/' : folded(b[i], true);
    if (x != y) {
      return true;
    }
    if (x == '\0') {
      return false;
    }
  }
}
