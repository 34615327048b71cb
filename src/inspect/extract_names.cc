#include "inspect/extract_names.h"

#include <string_view>

#include "catalog/separator.h"
#include "host/host_names.h"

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
  switch (hostWindowsNameOf(component)) {
    case hostWindowsName::badByte:
      return "has a byte that a Windows file name cannot hold";
    case hostWindowsName::pointOrSpace:
      return "has a component that ends with a point or a space";
    case hostWindowsName::device:
      return "has a component that Windows takes for a device";
    case hostWindowsName::fine:
      break;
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
