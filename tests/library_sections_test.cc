// The section parse (image/library_sections.h) on ELF and PE files laid out
// by hand: both ELF classes and byte orders, with and without section
// headers, PE32+, and the damaged tables it refuses; then `rescat -s` on a
// 32-bit big-endian ELF file whose array fits its section, and on the same
// with a section that ends before the array.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "image/array_section.h"
#include "image/library_sections.h"
#include "kit/faults.h"
#include "kit/files.h"
#include "kit/header_tables.h"
#include "kit/library_bytes.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// The bytes the sections are laid over: room for any headers, then filler.
constexpr std::size_t BODY = 4096;
// The byte asked about, inside ".rodata" of the files below.
constexpr std::uint64_t OFFSET = 2100;

std::string body() {
  return rescatFiller(BODY, 3);
}

struct holderCase {
  std::string what;
  std::string file;
  rescatHolderSearch search;
  rescatHolderKind kind;
  std::uint32_t index;
  std::uint64_t begin;
  std::uint64_t end;
  std::string name;
};

// The usual sections of a library, in a file of either class and order.
std::vector<rescatElfSection> librarySections() {
  return {
      {".text", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC | RESCAT_SHF_EXECINSTR, 1024, 1024},
      {".rodata", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, 2048, 512},
      {".eh_frame", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, 2560, 256},
      {".bss", RESCAT_SHT_NOBITS, RESCAT_SHF_ALLOC, 3072, 800},
  };
}

std::vector<rescatElfSegment> librarySegments() {
  return {{RESCAT_PT_LOAD, 0, 2048, 2048},
          {RESCAT_PT_NOTE, 2048, 32, 32},
          {RESCAT_PT_LOAD, 2048, 1024, 1024},
          {RESCAT_PT_LOAD, 3072, 0, 800}};
}

std::string elf(bool wide, bool bigEndian, std::vector<rescatElfSection> sections) {
  return rescatElfFile(wide, bigEndian, body(), sections, librarySegments());
}

std::string damagedTable(bool wide, const std::string& bytes) {
  // e_shnum raised so that the table runs past the end of the file.
  std::string copy = bytes;
  const std::size_t at = wide ? 60 : 48;
  const bool be = copy[5] == 2;
  copy[at + (be ? 0 : 1)] = '\x7f';
  return copy;
}

std::vector<holderCase> holderCases() {
  using K = rescatHolderKind;
  using S = rescatHolderSearch;
  std::vector<holderCase> cases;
  for (const bool wide : {true, false}) {
    for (const bool bigEndian : {false, true}) {
      const std::string kind = std::string(wide ? "64-bit " : "32-bit ") +
                               (bigEndian ? "big-endian" : "little-endian") + " ELF: ";
      const std::string plain = elf(wide, bigEndian, librarySections());
      cases.push_back(
          {kind + "the section that holds it", plain, S::found, K::data, 2, 2048, 2560, ".rodata"});
      cases.push_back(
          {kind + "a damaged table", damagedTable(wide, plain), S::damaged, K::none, 0, 0, 0, ""});
      cases.push_back({kind + "without section headers, the loadable segment",
                       rescatElfFile(wide, bigEndian, body(), {}, librarySegments(), false),
                       S::found, K::data, 2, 2048, 3072, ""});
    }
  }
  std::vector<rescatElfSection> sections = librarySections();
  sections[1].flags |= RESCAT_SHF_EXECINSTR;
  cases.push_back({"a section that holds code", elf(true, false, sections), S::found, K::code, 2,
                   2048, 2560, ".rodata"});
  sections = librarySections();
  sections[1].offset = 3000;
  sections[3].offset = 2000;
  cases.push_back({"only a section without bytes in the file", elf(true, false, sections), S::found,
                   K::noBytes, 4, 0, 0, ".bss"});
  sections = librarySections();
  sections[1].size = 10;
  cases.push_back({"no section", elf(true, false, sections), S::found, K::none, 0, 0, 0, ""});
  sections = librarySections();
  sections.push_back({".inner", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, 2064, 100});
  cases.push_back({"of two that hold it, the one that ends first", elf(true, false, sections),
                   S::found, K::data, 5, 2064, 2164, ".inner"});
  sections = librarySections();
  sections[2].size = 1u << 30;
  cases.push_back({"a section past the end of the file", elf(true, false, sections), S::damaged,
                   K::none, 0, 0, 0, ""});
  std::string badClass = elf(true, false, librarySections());
  badClass[4] = 7;
  cases.push_back({"an ELF class that is none", badClass, S::damaged, K::none, 0, 0, 0, ""});
  // Extended numbering: e_shnum 0, the count in section 0's sh_size.
  std::string extended = elf(true, false, librarySections());
  const rescatElfTable table = rescatElfTableOf(true, extended);
  extended[60] = '\0';
  extended[61] = '\0';
  extended[table.offset + 32] = static_cast<char>(librarySections().size() + 2);
  cases.push_back(
      {"a section count in section 0", extended, S::found, K::data, 2, 2048, 2560, ".rodata"});
  cases.push_back({"a segment's part without bytes in the file",
                   rescatElfFile(true, false, body(), {}, {{RESCAT_PT_LOAD, 0, 2000, 3000}}, false),
                   S::found, K::noBytes, 0, 0, 0, ""});

  const std::vector<rescatPeSection> pe = {
      {".text", 900, 1024, 1024, RESCAT_SCN_CNT_CODE | RESCAT_SCN_MEM_EXECUTE},
      {".rdata", 300, 512, 2048, RESCAT_SCN_CNT_INITIALIZED_DATA | RESCAT_SCN_MEM_READ},
      {".bss", 4096, 0, 0, RESCAT_SCN_MEM_READ},
  };
  cases.push_back({"PE: the section that holds it, as long as its virtual size",
                   rescatPeFile(body(), pe), S::found, K::data, 1, 2048, 2348, ".rdata"});
  std::vector<rescatPeSection> peCode = pe;
  peCode[1].flags |= RESCAT_SCN_CNT_CODE;
  cases.push_back({"PE: a section that holds code", rescatPeFile(body(), peCode), S::found, K::code,
                   1, 2048, 2348, ".rdata"});
  std::vector<rescatPeSection> peShort = pe;
  peShort[1].virtualSize = 40;
  cases.push_back(
      {"PE: no section", rescatPeFile(body(), peShort), S::found, K::none, 0, 0, 0, ""});
  std::vector<rescatPeSection> pePast = pe;
  pePast[0].rawSize = 1u << 30;
  cases.push_back({"PE: a section past the end of the file", rescatPeFile(body(), pePast),
                   S::damaged, K::none, 0, 0, 0, ""});
  std::string peMagic = rescatPeFile(body(), pe);
  peMagic[88] = 0x07;
  cases.push_back({"PE: neither PE32 nor PE32+", peMagic, S::damaged, K::none, 0, 0, 0, ""});
  std::string peCount = rescatPeFile(body(), pe);
  peCount[70] = '\xff';
  peCount[71] = '\xff';
  cases.push_back(
      {"PE: a table past the end of the file", peCount, S::damaged, K::none, 0, 0, 0, ""});
  std::string dos = rescatPeFile(body(), pe);
  dos[64] = 'N';
  cases.push_back({"a DOS header without a PE signature", dos, S::neither, K::none, 0, 0, 0, ""});
  cases.push_back({"neither ELF nor PE", body(), S::neither, K::none, 0, 0, 0, ""});
  cases.push_back({"a file of three bytes",
                   "\x7f"
                   "EL",
                   S::neither, K::none, 0, 0, 0, ""});
  cases.push_back({"ELF magic and no more",
                   "\x7f"
                   "ELF",
                   S::damaged, K::none, 0, 0, 0, ""});
  return cases;
}

rescatHolderSearch findIn(const fs::path& path, std::uint64_t offset, const std::string& head,
                          rescatHolder* holder) {
  hostError err{};
  hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_READ, &err);
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return rescatHolderSearch::unreadable;
  }
  const rescatHolderSearch search =
      rescatFindHolder(file, rescatReadFile(path).size(),
                       std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()),
                       offset, holder, &err);
  hostFileClose(file, &err);
  return search;
}

TEST(LibrarySectionsTest, FindsWhatHoldsAByteOrSaysWhyNot) {
  const rescatTempDir dir;
  for (const holderCase& c : holderCases()) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.write("library", c.file);
    // With the file's first bytes given, as the marker scan gives them, and
    // with none, read by the parse itself: the same answer.
    for (const std::string& head : {c.file.substr(0, 64), std::string()}) {
      rescatHolder holder;
      ASSERT_EQ(findIn(path, OFFSET, head, &holder), c.search);
      if (c.search == rescatHolderSearch::damaged) {
        EXPECT_NE(holder.damage_rescatHolder, nullptr);
      }
      if (c.search != rescatHolderSearch::found) {
        continue;
      }
      EXPECT_EQ(holder.kind_rescatHolder, c.kind);
      EXPECT_EQ(holder.end_rescatHolder, c.end);
      EXPECT_EQ(holder.begin_rescatHolder, c.begin);
      if (c.kind != rescatHolderKind::none) {
        EXPECT_EQ(holder.index_rescatHolder, c.index);
      }
      EXPECT_EQ(std::string(holder.name_rescatHolder), c.name);
    }
  }
}

TEST(LibrarySectionsTest, SaysWhyTheArrayLeavesItsPlace) {
  struct placeCase {
    std::string what;
    std::string file;
    std::uint64_t bytes;
    rescatArrayPlace place;
    std::string why;
  };
  std::vector<rescatElfSection> code = librarySections();
  code[1].flags |= RESCAT_SHF_EXECINSTR;
  std::vector<rescatElfSection> noBytes = librarySections();
  noBytes[1].offset = 3000;
  noBytes[3].offset = 2000;
  const std::vector<placeCase> cases = {
      {"up to its section's end", elf(false, true, librarySections()), 460, rescatArrayPlace::fits,
       ""},
      {"one word past its section's end", elf(false, true, librarySections()), 464,
       rescatArrayPlace::refused,
       "runs past the end of its section 2 (.rodata): 464 bytes from byte 2100, but the section "
       "ends at byte 2560"},
      {"past its segment's end", rescatElfFile(false, true, body(), {}, librarySegments(), false),
       976, rescatArrayPlace::refused,
       "runs past the end of its loadable segment 2: 976 bytes from byte 2100, but the segment "
       "ends at byte 3072"},
      {"in code", elf(true, false, code), 32, rescatArrayPlace::refused,
       "lies in section 2 (.rodata), which holds code"},
      {"without bytes", elf(true, false, noBytes), 32, rescatArrayPlace::refused,
       "lies in section 4 (.bss), which has no bytes in the file there"},
      {"damaged", damagedTable(true, elf(true, false, librarySections())), 32,
       rescatArrayPlace::refused,
       "cannot be placed in the file's layout: its ELF headers are damaged (the section header "
       "table does not lie inside the file)"},
      {"neither", body(), 1 << 20, rescatArrayPlace::fits, ""},
  };
  const rescatTempDir dir;
  for (const placeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.write("library", c.file);
    hostError err{};
    hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_READ, &err);
    ASSERT_NE(file, nullptr);
    char why[RESCAT_ARRAY_PLACE_TEXT] = "";
    EXPECT_EQ(rescatCheckArraySection(file, c.file.size(), {}, OFFSET, c.bytes, why, &err),
              c.place);
    if (c.place == rescatArrayPlace::refused) {
      EXPECT_EQ(std::string(why), c.why);
    }
    hostFileClose(file, &err);
  }
}

// Each read and seek of the parse fails in turn, and each read comes up
// short in turn, in a 64-bit ELF file and in a PE file: the parse says that
// it cannot read, with the failed call's record (cleared for a short read),
// and the check gives unreadable.
TEST(LibrarySectionsTest, AFailedOrShortReadIsSaidAsOne) {
  const std::vector<rescatPeSection> pe = {
      {".rdata", 300, 512, 2048, RESCAT_SCN_CNT_INITIALIZED_DATA | RESCAT_SCN_MEM_READ}};
  const rescatTempDir dir;
  for (const std::string& bytes : {elf(true, false, librarySections()), rescatPeFile(body(), pe)}) {
    const fs::path path = dir.write("library", bytes);
    for (const hostCall call : {hostCall::fileRead, hostCall::fileSeek}) {
      for (const bool shortRead : {false, true}) {
        if (shortRead && call == hostCall::fileSeek) {
          continue;
        }
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(bytes[0] == 'M' ? "PE" : "ELF") + ", call " +
                       std::to_string(nth) + (shortRead ? ", short" : ""));
          hostError err{};
          hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_READ, &err);
          ASSERT_NE(file, nullptr);
          hostSeam seam;
          seam.faults_hostSeam = {shortRead ? rescatAnswering(call, nth, 1)
                                            : rescatPlannedFailure(call, nth, "read")};
          rescatArrayPlace place = rescatArrayPlace::fits;
          char why[RESCAT_ARRAY_PLACE_TEXT] = "";
          {
            hostSeamScope scope(seam);
            place = rescatCheckArraySection(file, bytes.size(), {}, OFFSET, 100, why, &err);
          }
          hostError ignored{};
          hostFileClose(file, &ignored);
          if (rescatCalls(seam, call) < nth) {
            EXPECT_EQ(place, rescatArrayPlace::fits);
            EXPECT_GT(nth, 2) << "the parse made no such call";
            break;
          }
          EXPECT_EQ(place, rescatArrayPlace::unreadable);
          EXPECT_EQ(err.code_hostError, shortRead ? 0 : HOST_ERROR_SYSTEM);
        }
      }
    }
  }
}

// `rescat -s` on a 32-bit big-endian ELF file whose ".rodata" holds the
// array: stored as into any file when the array fits the section, refused
// with the file unchanged when the section ends a word before the array.
TEST(LibrarySectionsTest, TheStoreKeepsToTheSectionOfABigEndianElfFile) {
  const std::vector<rescatImageFile> files = {{"d\\a.msb", "hello"}, {"d\\b.msb", "world!!!!"}};
  const rescatLibraryShape shape = rescatShapeFor(files);
  const std::uint64_t bytes = 4 * std::uint64_t{shape.arrSize};
  const std::string head = rescatFiller(RESCAT_ELF_HEAD_ROOM + 40, 1);
  const std::string inner = rescatLibraryBytes(shape, head, rescatFiller(200, 2), '\0');
  const std::uint64_t at = head.size();
  for (const std::uint64_t sectionBytes : {bytes, bytes - 4}) {
    SCOPED_TRACE(sectionBytes == bytes ? "fits" : "a word short");
    const std::string library = rescatElfFile(
        false, true, inner, {{".rodata", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, at, sectionBytes}},
        {{RESCAT_PT_LOAD, 0, inner.size(), inner.size()}});
    const rescatTempDir dir;
    dir.write("d/a.msb", "hello");
    dir.write("d/b.msb", "world!!!!");
    const fs::path path = dir.write("lib.so", library);
    const rescatRunResult run = rescatRunBinary({"-s", "lib.so", "d\\*.msb"}, dir.path);
    if (sectionBytes == bytes) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_TRUE(rescatSameBytes(rescatReadFile(path), rescatStoredLibrary(library, at, files)));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out,
                "Error: The array in lib.so runs past the end of its section 1 "
                "(.rodata): " +
                    std::to_string(bytes) + " bytes from byte " + std::to_string(at) +
                    ", but the section ends at byte " + std::to_string(at + sectionBytes) + "\n");
      EXPECT_TRUE(rescatSameBytes(rescatReadFile(path), library));
      const rescatRunResult listed = rescatRunInspect({"list", "lib.so"}, dir.path);
      EXPECT_EQ(listed.status, 1);
      EXPECT_NE(listed.err.find("lib.so: the array runs past the end of its section 1"),
                std::string::npos)
          << listed.err;
    }
  }
}

}  // namespace
