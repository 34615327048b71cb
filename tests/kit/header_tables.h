// ELF and PE files laid out by hand, for the tests and the fuzz seeds of the
// section parse (image/library_sections.h): the caller's bytes with the
// file's headers written over their start and the section header table
// (and, for ELF, the section names) put behind them, each field written
// from its definition in the formats, apart from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ELF's values that the files use.
inline constexpr std::uint32_t RESCAT_SHT_PROGBITS = 1;
inline constexpr std::uint32_t RESCAT_SHT_NOBITS = 8;
inline constexpr std::uint64_t RESCAT_SHF_ALLOC = 0x2;
inline constexpr std::uint64_t RESCAT_SHF_EXECINSTR = 0x4;
inline constexpr std::uint32_t RESCAT_PT_LOAD = 1;
inline constexpr std::uint32_t RESCAT_PT_NOTE = 4;

struct rescatElfSection {
  std::string name;
  std::uint32_t type;
  std::uint64_t flags;
  std::uint64_t offset;
  std::uint64_t size;
};

struct rescatElfSegment {
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t fileSize;
  std::uint64_t memorySize;
};

// The room the headers take at the start of the file: an ELF header and
// RESCAT_ELF_SEGMENTS program headers, or the PE headers with
// RESCAT_PE_SECTIONS entries; the caller's bytes there are overwritten.
inline constexpr std::size_t RESCAT_ELF_SEGMENTS = 4;
inline constexpr std::size_t RESCAT_ELF_HEAD_ROOM = 64 + RESCAT_ELF_SEGMENTS * 56;
inline constexpr std::size_t RESCAT_PE_SECTIONS = 6;
inline constexpr std::size_t RESCAT_PE_HEAD_ROOM = 64 + 24 + 240 + RESCAT_PE_SECTIONS * 40;

// bytes with an ELF header (wide: 64-bit; bigEndian: MSB) written over its
// start, the segments (at most RESCAT_ELF_SEGMENTS) behind the header, and,
// unless withSections is false, a section ".shstrtab" with the names and
// then the table behind bytes: a null section 0, the sections given (from
// index 1), the names' section last, e_shstrndx naming it.
std::string rescatElfFile(bool wide, bool bigEndian, std::string bytes,
                          const std::vector<rescatElfSection>& sections,
                          const std::vector<rescatElfSegment>& segments, bool withSections = true);

// Where rescatElfFile put the section header table, and each entry's size.
struct rescatElfTable {
  std::uint64_t offset;
  std::uint64_t entrySize;
};
rescatElfTable rescatElfTableOf(bool wide, const std::string& elf);

// PE's section flags that the files use.
inline constexpr std::uint32_t RESCAT_SCN_CNT_CODE = 0x20;
inline constexpr std::uint32_t RESCAT_SCN_CNT_INITIALIZED_DATA = 0x40;
inline constexpr std::uint32_t RESCAT_SCN_MEM_EXECUTE = 0x20000000;
inline constexpr std::uint32_t RESCAT_SCN_MEM_READ = 0x40000000;

struct rescatPeSection {
  std::string name;  // at most 8 bytes
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
  std::uint32_t flags;
};

// bytes with a DOS header, the PE signature at byte 64, a COFF header and a
// PE32+ optional header (magic 0x20B, 240 bytes) and the section table (at
// most RESCAT_PE_SECTIONS entries) written over its start.
std::string rescatPeFile(std::string bytes, const std::vector<rescatPeSection>& sections);

// Where rescatPeFile put the section table.
inline constexpr std::size_t RESCAT_PE_TABLE_AT = 64 + 24 + 240;
