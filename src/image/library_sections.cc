#include "image/library_sections.h"

#include <algorithm>
#include <array>
#include <cstring>
#include "host/host_error.h"
#include "host/host_file.h"

namespace {

// The table entries are read a batch at a time through this buffer, in
// static storage like the marker search's: a library's table of some thirty
// sections takes one read.
constexpr std::size_t TABLE_BUFFER = 4096;
std::array<std::uint8_t, TABLE_BUFFER> tableBuffer;

// ELF: the identification, the header sizes, the entry sizes, the values read.
constexpr std::uint8_t ELF_MAGIC[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t ELFCLASS32 = 1;
constexpr std::uint8_t ELFCLASS64 = 2;
constexpr std::uint8_t ELFDATA2LSB = 1;
constexpr std::uint8_t ELFDATA2MSB = 2;
constexpr std::size_t ELF32_HEADER = 52;
constexpr std::size_t ELF64_HEADER = 64;
constexpr std::size_t ELF32_SECTION = 40;
constexpr std::size_t ELF64_SECTION = 64;
constexpr std::size_t ELF32_SEGMENT = 32;
constexpr std::size_t ELF64_SEGMENT = 56;
constexpr std::uint32_t SHT_NULL = 0;
constexpr std::uint32_t SHT_NOBITS = 8;
constexpr std::uint64_t SHF_EXECINSTR = 0x4;
constexpr std::uint32_t PT_LOAD = 1;
constexpr std::uint32_t SHN_XINDEX = 0xFFFF;
constexpr std::uint32_t PN_XNUM = 0xFFFF;  // the count lies in section 0, which is not there

// PE: the DOS header's pointer, the headers' sizes, the flags read.
constexpr std::size_t DOS_HEADER = 64;
constexpr std::size_t DOS_LFANEW = 0x3C;
constexpr std::size_t COFF_HEADER = 20;
constexpr std::size_t PE_SECTION = 40;
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint32_t IMAGE_SCN_CNT_CODE = 0x20;
constexpr std::uint32_t IMAGE_SCN_MEM_EXECUTE = 0x20000000;

// Whether [at, at + count) lies inside a file of size bytes, without a sum
// that can wrap.
bool inside(std::uint64_t at, std::uint64_t count, std::uint64_t size) {
  return at <= size && count <= size - at;
}

// Reads count bytes at at, which the caller has checked lie inside the
// file.  False when the read fails or comes up short (*err cleared then).
bool readAt(hostFile* file, std::uint64_t at, void* buffer, std::size_t count, hostError* err) {
  if (hostFileSeek(file, HOST_SEEK_SET, static_cast<std::int64_t>(at), err) != 0) {
    return false;
  }
  const int got = hostFileRead(file, buffer, count, err);
  if (got >= 0 && static_cast<std::size_t>(got) != count) {
    err->code_hostError = 0;
    err->info_hostError[0] = '\0';
    return false;
  }
  return got >= 0;
}

// Integers of either byte order.
std::uint64_t unsignedAt(const std::uint8_t* bytes, std::size_t width, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = bigEndian ? i : width - 1 - i;
    value = value << 8 | bytes[at];
  }
  return value;
}

// One ELF file's header as far as the parse needs it.
struct elfHeader {
  bool wide = false;       // ELFCLASS64
  bool bigEndian = false;  // ELFDATA2MSB
  std::uint64_t sectionsAt = 0;
  std::uint64_t sectionSize = 0;
  std::uint64_t sections = 0;
  std::uint64_t namesIndex = 0;
  std::uint64_t segmentsAt = 0;
  std::uint64_t segmentSize = 0;
  std::uint64_t segments = 0;
};

// One entry of either ELF table, as far as the parse needs it.
struct elfEntry {
  std::uint64_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;    // sh_size; p_filesz
  std::uint64_t memory = 0;  // p_memsz
  std::uint64_t name = 0;    // sh_name
  std::uint64_t link = 0;    // sh_link
};

elfEntry elfSection(const std::uint8_t* bytes, const elfHeader& elf) {
  const bool big = elf.bigEndian;
  elfEntry entry;
  entry.name = unsignedAt(bytes, 4, big);
  entry.type = unsignedAt(bytes + 4, 4, big);
  if (elf.wide) {
    entry.flags = unsignedAt(bytes + 8, 8, big);
    entry.offset = unsignedAt(bytes + 24, 8, big);
    entry.size = unsignedAt(bytes + 32, 8, big);
    entry.link = unsignedAt(bytes + 40, 4, big);
  } else {
    entry.flags = unsignedAt(bytes + 8, 4, big);
    entry.offset = unsignedAt(bytes + 16, 4, big);
    entry.size = unsignedAt(bytes + 20, 4, big);
    entry.link = unsignedAt(bytes + 24, 4, big);
  }
  return entry;
}

elfEntry elfSegment(const std::uint8_t* bytes, const elfHeader& elf) {
  const bool big = elf.bigEndian;
  elfEntry entry;
  entry.type = unsignedAt(bytes, 4, big);
  if (elf.wide) {
    entry.flags = unsignedAt(bytes + 4, 4, big);
    entry.offset = unsignedAt(bytes + 8, 8, big);
    entry.size = unsignedAt(bytes + 32, 8, big);
    entry.memory = unsignedAt(bytes + 40, 8, big);
  } else {
    entry.offset = unsignedAt(bytes + 4, 4, big);
    entry.size = unsignedAt(bytes + 16, 4, big);
    entry.memory = unsignedAt(bytes + 20, 4, big);
    entry.flags = unsignedAt(bytes + 24, 4, big);
  }
  return entry;
}

rescatHolderSearch damaged(rescatHolder* holder, const char* why) {
  holder->damage_rescatHolder = why;
  return rescatHolderSearch::damaged;
}

// The best holder so far against a candidate: code first, then the one that
// ends first.  noBytes only stands in while nothing with bytes holds it.
// True when the candidate is taken.
bool consider(rescatHolder* best, rescatHolderKind kind, std::uint32_t index, std::uint64_t begin,
              std::uint64_t end) {
  const rescatHolderKind now = best->kind_rescatHolder;
  bool take = false;
  if (kind == rescatHolderKind::noBytes) {
    take = now == rescatHolderKind::none;
  } else if (now == rescatHolderKind::none || now == rescatHolderKind::noBytes) {
    take = true;
  } else if (kind == rescatHolderKind::code) {
    take = now != rescatHolderKind::code;
  } else {
    take = now == rescatHolderKind::data && end < best->end_rescatHolder;
  }
  if (take) {
    best->kind_rescatHolder = kind;
    best->index_rescatHolder = index;
    best->begin_rescatHolder = kind == rescatHolderKind::noBytes ? 0 : begin;
    best->end_rescatHolder = kind == rescatHolderKind::noBytes ? 0 : end;
  }
  return take;
}

// A step through a table of count entries of entrySize bytes at at (inside
// the file), read a batch of entries at a time.  An entry larger than the
// buffer is read only as far as the buffer goes.
struct tableCursor {
  hostFile* file;
  std::uint64_t at;
  std::uint64_t count;
  std::uint64_t entrySize;
  std::uint64_t index = 0;       // of the entry that next gives
  std::uint64_t batchFirst = 0;  // the first entry the buffer holds
  std::uint64_t batchCount = 0;
};

// The next entry's bytes, or null at the end (*failed clear) or when a
// read fails (*failed set).
const std::uint8_t* next(tableCursor* table, bool* failed, hostError* err) {
  *failed = false;
  if (table->index >= table->count) {
    return nullptr;
  }
  if (table->index >= table->batchFirst + table->batchCount) {
    const std::uint64_t perBatch = std::max<std::uint64_t>(1, TABLE_BUFFER / table->entrySize);
    const std::uint64_t entries = std::min(perBatch, table->count - table->index);
    const std::uint64_t bytes = std::min<std::uint64_t>(entries * table->entrySize, TABLE_BUFFER);
    if (!readAt(table->file, table->at + table->index * table->entrySize, tableBuffer.data(),
                static_cast<std::size_t>(bytes), err)) {
      *failed = true;
      return nullptr;
    }
    table->batchFirst = table->index;
    table->batchCount = entries;
  }
  const std::uint8_t* entry =
      tableBuffer.data() + (table->index - table->batchFirst) * table->entrySize;
  ++table->index;
  return entry;
}

// Reads the name at nameAt (inside the file, up to limit bytes there) into
// the holder's name, as far as its terminator or the room goes.
bool readName(hostFile* file, std::uint64_t nameAt, std::uint64_t limit, rescatHolder* holder,
              hostError* err) {
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(limit, RESCAT_SECTION_NAME));
  char* name = holder->name_rescatHolder;
  std::memset(name, 0, RESCAT_SECTION_NAME + 1);
  return count == 0 || readAt(file, nameAt, name, count, err);
}

rescatHolderSearch elfSegments(hostFile* file, std::uint64_t fileSize, std::uint64_t offset,
                               const elfHeader& elf, rescatHolder* holder, hostError* err) {
  holder->segment_rescatHolder = true;
  if (elf.segments == 0) {
    return rescatHolderSearch::found;
  }
  if (elf.segmentSize < (elf.wide ? ELF64_SEGMENT : ELF32_SEGMENT) ||
      elf.segments > (fileSize - std::min(fileSize, elf.segmentsAt)) / elf.segmentSize ||
      !inside(elf.segmentsAt, elf.segments * elf.segmentSize, fileSize)) {
    return damaged(holder, "the program header table does not lie inside the file");
  }
  tableCursor table{file, elf.segmentsAt, elf.segments, elf.segmentSize};
  bool failed = false;
  while (const std::uint8_t* bytes = next(&table, &failed, err)) {
    const elfEntry segment = elfSegment(bytes, elf);
    if (segment.type != PT_LOAD) {
      continue;
    }
    if (!inside(segment.offset, segment.size, fileSize)) {
      return damaged(holder, "a loadable segment runs past the end of the file");
    }
    const auto index = static_cast<std::uint32_t>(table.index - 1);
    const std::uint64_t end = segment.offset + segment.size;
    if (offset >= segment.offset && offset < end) {
      consider(holder, rescatHolderKind::data, index, segment.offset, end);
    } else if (offset >= end && offset - segment.offset < segment.memory) {
      consider(holder, rescatHolderKind::noBytes, index, 0, 0);
    }
  }
  if (failed) {
    return rescatHolderSearch::unreadable;
  }
  return rescatHolderSearch::found;
}

// The section count and the index of the names' section, which section 0
// holds when the header's fields cannot (extended numbering).
bool elfExtended(hostFile* file, elfHeader* elf, hostError* err) {
  std::array<std::uint8_t, ELF64_SECTION> bytes{};
  const std::size_t size = elf->wide ? ELF64_SECTION : ELF32_SECTION;
  if (!readAt(file, elf->sectionsAt, bytes.data(), size, err)) {
    return false;
  }
  const elfEntry first = elfSection(bytes.data(), *elf);
  if (elf->sections == 0) {
    elf->sections = first.size;
  }
  if (elf->namesIndex == SHN_XINDEX) {
    elf->namesIndex = first.link;
  }
  return true;
}

rescatHolderSearch elfSections(hostFile* file, std::uint64_t fileSize, std::uint64_t offset,
                               elfHeader elf, rescatHolder* holder, hostError* err) {
  if (elf.sectionSize < (elf.wide ? ELF64_SECTION : ELF32_SECTION) ||
      !inside(elf.sectionsAt, elf.sectionSize, fileSize)) {
    return damaged(holder, "the section header table does not lie inside the file");
  }
  if ((elf.sections == 0 || elf.namesIndex == SHN_XINDEX) && !elfExtended(file, &elf, err)) {
    return rescatHolderSearch::unreadable;
  }
  if (elf.sections > (fileSize - elf.sectionsAt) / elf.sectionSize) {
    return damaged(holder, "the section header table does not lie inside the file");
  }
  elfEntry names;
  bool haveNames = false;
  std::uint64_t nameOffset = 0;
  tableCursor table{file, elf.sectionsAt, elf.sections, elf.sectionSize};
  bool failed = false;
  while (const std::uint8_t* bytes = next(&table, &failed, err)) {
    const elfEntry section = elfSection(bytes, elf);
    const std::uint64_t index = table.index - 1;
    if (index == elf.namesIndex) {
      names = section;
      haveNames = section.type != SHT_NOBITS;
    }
    if (section.type == SHT_NULL || section.size == 0) {
      continue;
    }
    const bool noBits = section.type == SHT_NOBITS;
    if (!noBits && !inside(section.offset, section.size, fileSize)) {
      return damaged(holder, "a section runs past the end of the file");
    }
    if (offset < section.offset || offset - section.offset >= section.size) {
      continue;
    }
    rescatHolderKind kind = rescatHolderKind::data;
    if (noBits) {
      kind = rescatHolderKind::noBytes;
    } else if ((section.flags & SHF_EXECINSTR) != 0) {
      kind = rescatHolderKind::code;
    }
    if (consider(holder, kind, static_cast<std::uint32_t>(index), section.offset,
                 section.offset + section.size)) {
      nameOffset = section.name;
    }
  }
  if (failed) {
    return rescatHolderSearch::unreadable;
  }
  // The name is shown where it can be read; a names' section that is not
  // there costs only the name.
  if (holder->kind_rescatHolder != rescatHolderKind::none && haveNames &&
      inside(names.offset, names.size, fileSize) && nameOffset < names.size &&
      !readName(file, names.offset + nameOffset, names.size - nameOffset, holder, err)) {
    return rescatHolderSearch::unreadable;
  }
  return rescatHolderSearch::found;
}

// head: the file's first headLength bytes.
rescatHolderSearch elfHolder(hostFile* file, std::uint64_t fileSize, std::uint64_t offset,
                             const std::uint8_t* ident, std::size_t headLength,
                             rescatHolder* holder, hostError* err) {
  holder->format_rescatHolder = rescatLibraryFormat::elf;
  const std::uint8_t elfClass = ident[4];
  const std::uint8_t order = ident[5];
  if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
      (order != ELFDATA2LSB && order != ELFDATA2MSB)) {
    return damaged(holder, "the ELF header names no class or byte order that ELF has");
  }
  elfHeader elf;
  elf.wide = elfClass == ELFCLASS64;
  elf.bigEndian = order == ELFDATA2MSB;
  const std::size_t size = elf.wide ? ELF64_HEADER : ELF32_HEADER;
  if (!inside(0, size, fileSize)) {
    return damaged(holder, "the file ends inside its ELF header");
  }
  std::array<std::uint8_t, ELF64_HEADER> bytes{};
  if (headLength >= size) {
    std::memcpy(bytes.data(), ident, size);
  } else if (!readAt(file, 0, bytes.data(), size, err)) {
    return rescatHolderSearch::unreadable;
  }
  const std::uint8_t* h = bytes.data();
  const bool big = elf.bigEndian;
  if (elf.wide) {
    elf.segmentsAt = unsignedAt(h + 32, 8, big);
    elf.sectionsAt = unsignedAt(h + 40, 8, big);
    elf.segmentSize = unsignedAt(h + 54, 2, big);
    elf.segments = unsignedAt(h + 56, 2, big);
    elf.sectionSize = unsignedAt(h + 58, 2, big);
    elf.sections = unsignedAt(h + 60, 2, big);
    elf.namesIndex = unsignedAt(h + 62, 2, big);
  } else {
    elf.segmentsAt = unsignedAt(h + 28, 4, big);
    elf.sectionsAt = unsignedAt(h + 32, 4, big);
    elf.segmentSize = unsignedAt(h + 42, 2, big);
    elf.segments = unsignedAt(h + 44, 2, big);
    elf.sectionSize = unsignedAt(h + 46, 2, big);
    elf.sections = unsignedAt(h + 48, 2, big);
    elf.namesIndex = unsignedAt(h + 50, 2, big);
  }
  // Without section headers (stripped, or never written) the loadable
  // segments are all the file says of its layout.
  if (elf.sectionsAt == 0 && elf.sections == 0) {
    if (elf.segments == PN_XNUM) {
      return damaged(holder, "the program header count lies in a section header that is not there");
    }
    return elfSegments(file, fileSize, offset, elf, holder, err);
  }
  return elfSections(file, fileSize, offset, elf, holder, err);
}

std::uint32_t littleAt(const std::uint8_t* bytes, std::size_t width) {
  return static_cast<std::uint32_t>(unsignedAt(bytes, width, false));
}

rescatHolderSearch peHolder(hostFile* file, std::uint64_t fileSize, std::uint64_t offset,
                            std::uint64_t headerAt, rescatHolder* holder, hostError* err) {
  holder->format_rescatHolder = rescatLibraryFormat::pe;
  // The COFF header after the signature, then the optional header's magic.
  const std::uint64_t coffAt = headerAt + 4;
  if (!inside(coffAt, COFF_HEADER + 2, fileSize)) {
    return damaged(holder, "the file ends inside its PE headers");
  }
  std::array<std::uint8_t, COFF_HEADER + 2> coff{};
  if (!readAt(file, coffAt, coff.data(), coff.size(), err)) {
    return rescatHolderSearch::unreadable;
  }
  const std::uint32_t sections = littleAt(coff.data() + 2, 2);
  const std::uint32_t optionalSize = littleAt(coff.data() + 16, 2);
  const std::uint32_t magic = littleAt(coff.data() + COFF_HEADER, 2);
  if (optionalSize < 2 || (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC)) {
    return damaged(holder, "the PE optional header is neither PE32 nor PE32+");
  }
  const std::uint64_t tableAt = coffAt + COFF_HEADER + optionalSize;
  if (!inside(tableAt, std::uint64_t{sections} * PE_SECTION, fileSize)) {
    return damaged(holder, "the section table does not lie inside the file");
  }
  tableCursor table{file, tableAt, sections, PE_SECTION};
  bool failed = false;
  while (const std::uint8_t* bytes = next(&table, &failed, err)) {
    const std::uint32_t virtualSize = littleAt(bytes + 8, 4);
    const std::uint32_t rawSize = littleAt(bytes + 16, 4);
    const std::uint32_t rawAt = littleAt(bytes + 20, 4);
    const std::uint32_t flags = littleAt(bytes + 36, 4);
    if (rawSize == 0 || rawAt == 0) {
      continue;  // no bytes in the file, so none that could hold the offset
    }
    if (!inside(rawAt, rawSize, fileSize)) {
      return damaged(holder, "a section runs past the end of the file");
    }
    // The raw data is padded to the file alignment; the section itself is
    // VirtualSize bytes long where that is less (an object file's is 0).
    const std::uint64_t length =
        virtualSize != 0 ? std::min(virtualSize, rawSize) : std::uint64_t{rawSize};
    if (offset < rawAt || offset - rawAt >= length) {
      continue;
    }
    const bool code = (flags & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0;
    if (consider(holder, code ? rescatHolderKind::code : rescatHolderKind::data,
                 static_cast<std::uint32_t>(table.index - 1), rawAt, rawAt + length)) {
      std::memset(holder->name_rescatHolder, 0, sizeof holder->name_rescatHolder);
      std::memcpy(holder->name_rescatHolder, bytes, 8);
    }
  }
  if (failed) {
    return rescatHolderSearch::unreadable;
  }
  return rescatHolderSearch::found;
}

}  // namespace

rescatHolderSearch rescatFindHolder(hostFile* file, std::uint64_t fileSize,
                                    std::span<const std::uint8_t> given, std::uint64_t offset,
                                    rescatHolder* holder, hostError* err) {
  *holder = rescatHolder{};
  std::array<std::uint8_t, DOS_HEADER> head{};
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, head.size()));
  if (first < sizeof ELF_MAGIC) {
    return rescatHolderSearch::neither;
  }
  if (given.size() >= first) {
    std::memcpy(head.data(), given.data(), first);
  } else if (!readAt(file, 0, head.data(), first, err)) {
    return rescatHolderSearch::unreadable;
  }
  if (std::memcmp(head.data(), ELF_MAGIC, sizeof ELF_MAGIC) == 0) {
    if (first < 6) {
      holder->format_rescatHolder = rescatLibraryFormat::elf;
      return damaged(holder, "the file ends inside its ELF header");
    }
    return elfHolder(file, fileSize, offset, head.data(), first, holder, err);
  }
  // A DOS header that points at a PE signature; a DOS program without one,
  // or any other file that begins with "MZ", is neither.
  if (first < DOS_HEADER || head[0] != 'M' || head[1] != 'Z') {
    return rescatHolderSearch::neither;
  }
  const std::uint64_t headerAt = littleAt(head.data() + DOS_LFANEW, 4);
  std::array<std::uint8_t, 4> signature{};
  if (!inside(headerAt, signature.size(), fileSize)) {
    return rescatHolderSearch::neither;
  }
  if (!readAt(file, headerAt, signature.data(), signature.size(), err)) {
    return rescatHolderSearch::unreadable;
  }
  if (std::memcmp(signature.data(), "PE\0\0", 4) != 0) {
    return rescatHolderSearch::neither;
  }
  return peHolder(file, fileSize, offset, headerAt, holder, err);
}
