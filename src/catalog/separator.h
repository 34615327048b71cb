// The separator of the directory list, of the image's names and of the
// paths the tools take: either slash, on every platform.
#pragma once

// Whether c separates two parts of a path: '\' or '/'.
inline constexpr bool rescatIsSeparator(char c) {
  return c == '\\' || c == '/';
}
