#include "kit/header_tables.h"

#include <stdexcept>

namespace {

void put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width,
         bool bigEndian) {
  if (bytes.size() < at + width) {
    bytes.resize(at + width, '\0');
  }
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
    bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

}  // namespace

std::string rescatElfFile(bool wide, bool bigEndian, std::string bytes,
                          const std::vector<rescatElfSection>& sections,
                          const std::vector<rescatElfSegment>& segments, bool withSections) {
  if (segments.size() > RESCAT_ELF_SEGMENTS || bytes.size() < RESCAT_ELF_HEAD_ROOM) {
    throw std::invalid_argument("no room for the ELF headers");
  }
  const bool be = bigEndian;
  const std::size_t word = wide ? 8 : 4;
  const std::size_t headerSize = wide ? 64 : 52;
  const std::size_t segmentSize = wide ? 56 : 32;
  const std::size_t sectionSize = wide ? 64 : 40;
  bytes.replace(0, 4,
                "\x7f"
                "ELF");
  bytes[4] = static_cast<char>(wide ? 2 : 1);
  bytes[5] = static_cast<char>(bigEndian ? 2 : 1);
  bytes[6] = 1;
  for (std::size_t at = 7; at < 16; ++at) {
    bytes[at] = '\0';
  }
  put(bytes, 16, 3, 2, be);  // ET_DYN
  put(bytes, 18, wide ? 62 : 3, 2, be);
  put(bytes, 20, 1, 4, be);
  put(bytes, 24, 0, word, be);  // e_entry
  const std::size_t fields = 24 + word;
  put(bytes, fields, segments.empty() ? 0 : headerSize, word, be);  // e_phoff
  // e_shoff, e_flags, e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx.
  std::string names(1, '\0');
  std::vector<std::uint64_t> nameAt;
  for (const rescatElfSection& section : sections) {
    nameAt.push_back(names.size());
    names += section.name + '\0';
  }
  const std::uint64_t namesName = names.size();
  names += std::string(".shstrtab") + '\0';
  const std::uint64_t namesAt = bytes.size();
  bytes += names;
  while (bytes.size() % 8 != 0) {
    bytes += '\0';
  }
  const std::uint64_t tableAt = bytes.size();
  const std::size_t count = sections.size() + 2;
  put(bytes, fields + word, withSections ? tableAt : 0, word, be);
  put(bytes, fields + 2 * word, 0, 4, be);
  put(bytes, fields + 2 * word + 4, headerSize, 2, be);
  put(bytes, fields + 2 * word + 6, segmentSize, 2, be);
  put(bytes, fields + 2 * word + 8, segments.size(), 2, be);
  put(bytes, fields + 2 * word + 10, sectionSize, 2, be);
  put(bytes, fields + 2 * word + 12, withSections ? count : 0, 2, be);
  put(bytes, fields + 2 * word + 14, withSections ? count - 1 : 0, 2, be);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const rescatElfSegment& segment = segments[i];
    const std::size_t at = headerSize + i * segmentSize;
    put(bytes, at, segment.type, 4, be);
    if (wide) {
      put(bytes, at + 4, 4, 4, be);  // PF_R
      put(bytes, at + 8, segment.offset, 8, be);
      put(bytes, at + 16, segment.offset, 8, be);
      put(bytes, at + 24, segment.offset, 8, be);
      put(bytes, at + 32, segment.fileSize, 8, be);
      put(bytes, at + 40, segment.memorySize, 8, be);
      put(bytes, at + 48, 0x1000, 8, be);
    } else {
      put(bytes, at + 4, segment.offset, 4, be);
      put(bytes, at + 8, segment.offset, 4, be);
      put(bytes, at + 12, segment.offset, 4, be);
      put(bytes, at + 16, segment.fileSize, 4, be);
      put(bytes, at + 20, segment.memorySize, 4, be);
      put(bytes, at + 24, 4, 4, be);
      put(bytes, at + 28, 0x1000, 4, be);
    }
  }
  if (!withSections) {
    return bytes;
  }
  bytes.append(count * sectionSize, '\0');
  const auto entry = [&](std::size_t index, std::uint64_t name, std::uint32_t type,
                         std::uint64_t flags, std::uint64_t offset, std::uint64_t size) {
    const std::size_t at = tableAt + index * sectionSize;
    put(bytes, at, name, 4, be);
    put(bytes, at + 4, type, 4, be);
    put(bytes, at + 8, flags, word, be);
    put(bytes, at + 8 + 2 * word, offset, word, be);
    put(bytes, at + 8 + 3 * word, size, word, be);
  };
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const rescatElfSection& section = sections[i];
    entry(i + 1, nameAt[i], section.type, section.flags, section.offset, section.size);
  }
  entry(count - 1, namesName, 3, 0, namesAt, names.size());  // SHT_STRTAB
  return bytes;
}

rescatElfTable rescatElfTableOf(bool wide, const std::string& elf) {
  std::uint64_t offset = 0;
  const bool be = elf[5] == 2;
  const std::size_t at = wide ? 40 : 32;
  const std::size_t width = wide ? 8 : 4;
  for (std::size_t i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(elf[at + (be ? i : width - 1 - i)]);
    offset = offset << 8 | byte;
  }
  return {offset, wide ? 64u : 40u};
}

std::string rescatPeFile(std::string bytes, const std::vector<rescatPeSection>& sections) {
  if (sections.size() > RESCAT_PE_SECTIONS || bytes.size() < RESCAT_PE_HEAD_ROOM) {
    throw std::invalid_argument("no room for the PE headers");
  }
  bytes.replace(0, RESCAT_PE_HEAD_ROOM, std::string(RESCAT_PE_HEAD_ROOM, '\0'));
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put(bytes, 0x3C, 64, 4, false);
  bytes.replace(64, 4, std::string("PE\0\0", 4));
  put(bytes, 68, 0x8664, 2, false);  // IMAGE_FILE_MACHINE_AMD64
  put(bytes, 70, sections.size(), 2, false);
  put(bytes, 84, 240, 2, false);     // SizeOfOptionalHeader
  put(bytes, 86, 0x2022, 2, false);  // a DLL, executable, large-address aware
  put(bytes, 88, 0x20B, 2, false);   // PE32+
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const rescatPeSection& section = sections[i];
    const std::size_t at = RESCAT_PE_TABLE_AT + 40 * i;
    bytes.replace(at, section.name.size(), section.name);
    put(bytes, at + 8, section.virtualSize, 4, false);
    put(bytes, at + 12, 0x1000 * (i + 1), 4, false);
    put(bytes, at + 16, section.rawSize, 4, false);
    put(bytes, at + 20, section.rawOffset, 4, false);
    put(bytes, at + 36, section.flags, 4, false);
  }
  return bytes;
}
