// Text helpers: substring search, case-blind comparison, path splitting,
// and the host's own: a path's directory part, an error number's name.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "host/host_record.h"
#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_text.h"

namespace {

// Works on single bytes and ignores the locale: only A to Z change, so bytes above 127 compare by
// their exact value.
constexpr unsigned char foldCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Cuts at 254 bytes so that the terminator still fits the 255 of HOST_PATH_PART; part must have
// room for that many.
void copyPart(char* part, std::string_view text) {
  const std::size_t n = text.size() < HOST_PATH_PART - 1 ? text.size() : HOST_PATH_PART - 1;
  std::copy_n(text.data(), n, part);
  part[n] = '\0';
}

}  // namespace

int hostStrFind(const char* text, std::size_t length, const char* pattern,
                std::size_t patternLength) {
  // The search goes by the given lengths, so zero bytes are ordinary content. An empty pattern is
  // found at position 0.
  const std::size_t at =
      std::string_view(text, length).find(std::string_view(pattern, patternLength));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int hostMemCaseCompare(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < count; ++i) {
    // Both operands are promoted to int, so the difference stays within -255 to 255: "B" against
    // "a" gives 98 - 97 = 1.
    const int d = foldCase(x[i]) - foldCase(y[i]);
    if (d != 0) {
      return d;
    }
  }
  return 0;
}

void hostPathSplit(char* base, char* directory, char* extension, char* volume, const char* path) {
  // Counted for the seam's log only: a split has no failure to plan.
  hostSeamEnter(hostCall::pathSplit, nullptr);
  std::string_view rest(path);
  std::string_view drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  // cut ends just past the last separator, or at 0 when there is none, which leaves the directory
  // empty.
  std::size_t cut = rest.size();
  while (cut > 0 && !hostIsSeparator(rest[cut - 1])) {
    --cut;
  }
  // Drops the separator that ends the directory unless it is the whole directory, as the root
  // would otherwise become empty. "C:\dir\file.txt" gives "C:", "\dir", "file" and "txt"; "\file"
  // keeps "\".
  std::string_view dir = rest.substr(0, cut > 1 ? cut - 1 : cut);
  std::string_view file = rest.substr(cut);
  const std::size_t dot = file.rfind('.');
  std::string_view name = file;
  std::string_view ext;
  // A leading point belongs to the name: ".profile" has no extension, while "a.tar.gz" splits into
  // "a.tar" and "gz".
  if (dot != std::string_view::npos && dot != 0) {
    name = file.substr(0, dot);
    ext = file.substr(dot + 1);
  }
  copyPart(base, name);
  copyPart(directory, dir);
  copyPart(extension, ext);
  copyPart(volume, drive);
}

int hostDirectoryPart(std::string_view path, std::size_t separator, char* buffer,
                      std::size_t size) {
  // separator is also the length to copy, so it must stay below size to leave a byte for the
  // terminator: length 4 needs size 5.
  if (separator == std::string_view::npos || buffer == nullptr || separator >= size) {
    return -1;
  }
  std::memcpy(buffer, path.data(), separator);
  buffer[separator] = '\0';
  return static_cast<int>(separator);
}

void hostCopyOsErrorName(std::span<const hostOsErrorName> names, std::string_view unknownPrefix,
                         std::uint32_t oserr, char* buffer, std::size_t size) {
  for (const hostOsErrorName& known : names) {
    if (known.number_hostOsErrorName == oserr) {
      hostCopyField({buffer, size}, known.name_hostOsErrorName);
      return;
    }
  }
  // Holds the prefix and up to 10 digits of a 32-bit number, so unknownPrefix may have at most 6
  // characters.
  std::array<char, 16> unknown;
  const auto digits = std::copy(unknownPrefix.begin(), unknownPrefix.end(), unknown.begin());
  // to_chars writes no terminator; the text's length comes from the end pointer.
  const auto end = std::to_chars(digits, unknown.data() + unknown.size(), oserr).ptr;
  hostCopyField({buffer, size},
                std::string_view(unknown.data(), static_cast<std::size_t>(end - unknown.data())));
}
