#include "host/host_names.h"

#include <array>
#include <cstring>

namespace {

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

bool isDevice(std::string_view component) {
  // Win32 takes the part in front of the first point, without the spaces
  // at its end, for the device's name.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  constexpr std::array<std::string_view, 7> plain = {"con",    "prn",     "aux",   "nul",
                                                     "conin$", "conout$", "clock$"};
  std::array<char, 8> lower{};
  if (stem.size() > lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < stem.size(); ++i) {
    lower[i] = lowered(stem[i]);
  }
  const std::string_view name(lower.data(), stem.size());
  for (std::string_view device : plain) {
    if (name == device) {
      return true;
    }
  }
  return (name.starts_with("com") || name.starts_with("lpt")) && isPortNumber(name.substr(3));
}

}  // namespace

hostWindowsName hostWindowsNameOf(std::string_view component) {
  for (char c : component) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) {
      return hostWindowsName::badByte;
    }
  }
  if (!component.empty() && (component.back() == '.' || component.back() == ' ')) {
    return hostWindowsName::pointOrSpace;
  }
  return isDevice(component) ? hostWindowsName::device : hostWindowsName::fine;
}
