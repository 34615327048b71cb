// Where a byte of a linked library lies in the library's own layout: the
// section whose bytes in the file hold it, read from the section header
// table of an ELF file (32- or 64-bit, either byte order) or of a PE image
// (PE32 or PE32+), or, for an ELF file whose section headers were stripped,
// the loadable segment from the program header table.
//
// Only the headers are read: the file header, the one table, and the name
// of the section found, each read once through the host's file services,
// every offset and size checked against the file's length first (in 64
// bits, so that no sum can wrap).  A file that is neither ELF nor PE is no
// matter of this parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/host_error.h"
#include "host/host_file.h"

enum class rescatLibraryFormat : int {
  neither,  // no ELF magic, and no PE signature where the DOS header points
  elf,
  pe,
};

// What holds the byte.
enum class rescatHolderKind : int {
  data,     // a section (or segment) with its bytes in the file that holds no code
  code,     // a section that holds code: SHF_EXECINSTR; IMAGE_SCN_CNT_CODE or MEM_EXECUTE
  noBytes,  // a section without bytes in the file (SHT_NOBITS), or a segment's part past them
  none,     // no section (no segment) holds it
};

// The longest section name kept; a longer one is kept cut.
inline constexpr std::size_t RESCAT_SECTION_NAME = 32;

struct rescatHolder {
  rescatLibraryFormat format_rescatHolder = rescatLibraryFormat::neither;
  bool segment_rescatHolder = false;  // a loadable segment: an ELF file without section headers
  rescatHolderKind kind_rescatHolder = rescatHolderKind::none;
  std::uint32_t index_rescatHolder = 0;  // its index in its table; for none, meaningless
  // Its bytes in the file, [begin, end); for noBytes and none, both 0.
  std::uint64_t begin_rescatHolder = 0;
  std::uint64_t end_rescatHolder = 0;
  // The section's name as its table gives it (cut, terminated); empty for a
  // segment and for a name that cannot be read.
  char name_rescatHolder[RESCAT_SECTION_NAME + 1] = {};
  // For a damaged table: what is wrong with it, a static text.
  const char* damage_rescatHolder = nullptr;
};

// rescatFindHolder's results.
enum class rescatHolderSearch : int {
  neither,     // neither ELF nor PE: nothing to say
  found,       // holder says what holds the byte (kind none: nothing does)
  damaged,     // the headers cannot be read as they stand: damage says why
  unreadable,  // a read failed (err holds its record), or came up short (err cleared)
};

// Finds what holds the byte at offset of file, which has fileSize bytes.
// Among sections with bytes in the file that hold it, one that holds code
// is given first, else the one that ends first; a section without bytes is
// given only when no section with bytes holds it.  Reads from anywhere and
// leaves the file's position anywhere; never writes.
// head holds the file's first bytes as the caller read them (as many as it
// has, up to 64): a file that is neither ELF nor PE is told from them alone,
// without a read of its own, unless head holds fewer than the file has.
rescatHolderSearch rescatFindHolder(hostFile* file, std::uint64_t fileSize,
                                    std::span<const std::uint8_t> head, std::uint64_t offset,
                                    rescatHolder* holder, hostError* err);
