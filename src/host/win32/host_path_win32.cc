// Only Win32 calls here: the long path form has no portable part.
//
// Paths as the wide calls take them.  A plain path reaches MAX_PATH (260)
// characters at most, fewer for a directory to be made; past that the
// system serves a path only in the \\?\ form: absolute, with backslashes
// and no "." or ".." left, since the system reads it as it stands.  Shorter
// paths go as the caller spelled them, so that nothing changes for them.
#include <string>
#include <string_view>

#include "host/win32/host_win32.h"

namespace {

// The longest path that goes in the plain form: a directory that is made
// must leave room for a name of 8.3 characters, whatever the call.
constexpr std::size_t plainMax = MAX_PATH - 12;

}  // namespace

std::wstring hostWin32Wide(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  }
  return out;
}

std::string hostWin32Narrow(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
  }
  return out;
}

// Whether text names its drive or share itself: "C:\x", "\\server\share".
bool isAbsolute(const std::wstring& text) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  return (text.size() >= 3 && text[1] == L':' && separator(text[2])) ||
         (text.size() >= 2 && separator(text[0]) && separator(text[1]));
}

std::wstring hostWin32Path(std::string_view path) {
  std::wstring text = hostWin32Wide(path);
  if (text.starts_with(L"\\\\?\\") || (text.size() < plainMax && isAbsolute(text))) {
    return text;
  }
  // Made absolute against the working directory, '/' turned into '\' and
  // "." and ".." taken away, as the plain form would have read them.
  DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return text;
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(text.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) {
    return text;
  }
  full.resize(length);
  // A relative path whose whole is short enough goes as it stands.
  if (full.size() < plainMax) {
    return text;
  }
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
    return full;
  }
  // "\\server\share\..." is "\\?\UNC\server\share\...".
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}
