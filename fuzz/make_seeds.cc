// Writes the seed corpus of the fuzz targets: rescat_fuzz_seeds <directory>
// fills <directory>/marker, <directory>/dirlist, <directory>/store,
// <directory>/reader and <directory>/sections.  The committed corpus
// (fuzz/corpus) is its output; run it again when the layout or the store
// target's tree changes.
//
// The store seeds are libraries laid out for the store target's tree, so the
// fuzzer starts from stores that succeed, and from near misses: too little
// space, another count or version, a second marker, a cut header, a library
// already stored into.  Where the marker lies against the search's chunks is
// the marker target's matter.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "fuzz/fuzz_support.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "image/marker.h"
#include "kit/header_tables.h"
#include "kit/library_bytes.h"

namespace {

// The header the create phase would compile in for the store target's tree.
rescatLibraryShape treeShape() {
  rescatImageTotals totals;
  for (const rescatFuzzTreeFile& file : rescatFuzzStoreTree) {
    rescatCountFile(totals, std::strlen(file.path), file.size);
  }
  const auto bytes = static_cast<std::uint32_t>(rescatTotalBytes(totals));
  return {hostLibVersion(), static_cast<std::uint32_t>(std::size(rescatFuzzStoreTree)),
          rescatArraySize(bytes)};
}

// head, the zero-filled array with its marker and header, tail.
std::string library(const rescatLibraryShape& header, const std::string& head,
                    const std::string& tail) {
  return rescatLibraryBytes(header, head, tail, '\0');
}

// What the store makes of bytes: the tool run on them in a scratch tree.
std::string stored(const std::string& bytes) {
  const rescatTempDir scratch("fuzz-seeds");
  rescatFuzzMakeStoreTree(scratch);
  scratch.write("library.so", bytes);
  {
    rescatFuzzInDirectory here(scratch.path);
    const rescatStepResult run = rescatFuzzProgram(
        rescatMain, {"rescat", "-s", "library.so", rescatFuzzStoreList, rescatFuzzStoreExtensions});
    rescatFuzzCheck(run.status == 0, "the store of the seed library failed");
  }
  return rescatReadFile(scratch.path / "library.so");
}

void storeSeeds(const std::filesystem::path& dir) {
  const rescatLibraryShape fits = treeShape();
  const std::string head = rescatFiller(64, 1);
  const std::string tail = rescatFiller(40, 2);
  const std::string plain = library(fits, head, tail);
  rescatWriteFile(dir / "fits", plain);
  rescatWriteFile(dir / "at-start", library(fits, "", ""));
  rescatWriteFile(dir / "stored", stored(plain));
  rescatWriteFile(dir / "no-space",
                  library({fits.version, fits.numFiles, fits.arrSize - 2}, head, tail));
  rescatWriteFile(dir / "names-only",
                  library({fits.version, fits.numFiles, 24}, head, rescatFiller(200, 5)));
  rescatWriteFile(dir / "count",
                  library({fits.version, fits.numFiles - 1, fits.arrSize}, head, tail));
  rescatWriteFile(dir / "version",
                  library({fits.version + 1, fits.numFiles, fits.arrSize}, head, tail));
  rescatWriteFile(dir / "past-end", library(fits, head, "").substr(0, head.size() + 200));
  rescatWriteFile(dir / "two-markers",
                  plain + library({fits.version, 1, 12}, "", rescatFiller(16, 6)));
  rescatWriteFile(dir / "decoy",
                  head + std::string(rescatMarkerBytes().substr(0, 5)) + library(fits, "", tail));
  rescatWriteFile(dir / "cut-header", head + std::string(rescatMarkerBytes()) +
                                          rescatWordBytes(fits.version) + "\x01\x02");
  rescatWriteFile(dir / "no-marker", rescatFiller(300, 7));
}

// The reader seeds: images that the store wrote, and each state and
// breakage from there.  The records of a stored seed begin at byte 64 + 32
// of the file (after the head and the marker and header).
void readerSeeds(const std::filesystem::path& dir) {
  const rescatLibraryShape fits = treeShape();
  const std::string head = rescatFiller(64, 1);
  const std::string plain = library(fits, head, rescatFiller(40, 2));
  const std::string done = stored(plain);
  const std::size_t header = head.size() + RESCAT_PATLEN;
  const std::size_t records = head.size() + RESCAT_SRC_OFF;
  const auto changed = [&done](std::size_t at, std::uint32_t value) {
    std::string bytes = done;
    bytes.replace(at, 4, rescatWordBytes(value));
    return bytes;
  };
  const auto recordWord = [&](int record, int w) {
    return records + RESCAT_FR_SIZE * static_cast<std::size_t>(record) +
           4 * static_cast<std::size_t>(w);
  };
  rescatWriteFile(dir / "stored", done);
  rescatWriteFile(dir / "stored-at-start", stored(library(fits, "", "")));
  rescatWriteFile(dir / "generated", plain);
  rescatWriteFile(dir / "incomplete", changed(header + 4 * RESCAT_HDR_STORE_VERSION, 0));
  rescatWriteFile(dir / "other-version", changed(header + 4 * RESCAT_HDR_STORE_VERSION, 7));
  rescatWriteFile(dir / "fewer-files",
                  changed(header + 4 * RESCAT_HDR_NUMFILES, fits.numFiles - 1));
  rescatWriteFile(dir / "small-array", changed(header + 4 * RESCAT_HDR_ARRSIZE, fits.arrSize - 4));
  rescatWriteFile(dir / "past-array", changed(recordWord(1, 0), 4 * fits.arrSize));
  rescatWriteFile(dir / "wrapping", changed(recordWord(2, 0), 0xFFFFFFF8u));
  std::string swapped = done;
  swapped.replace(recordWord(1, 1), 4, done.substr(recordWord(2, 1), 4));
  swapped.replace(recordWord(2, 1), 4, done.substr(recordWord(1, 1), 4));
  rescatWriteFile(dir / "out-of-order", swapped);
  rescatWriteFile(dir / "cut", done.substr(0, records + 100));
}

// The marker target's controls (see marker_fuzz.cc): the padding (from the
// file's start, or from 64 bytes before the first chunk's end), its byte,
// where the marker goes in the rest, flags.
std::string markerInput(std::size_t padding, bool nearChunkEnd, char padByte, std::size_t at,
                        int flags, const std::string& rest) {
  std::string bytes;
  bytes += static_cast<char>(padding & 0xFF);
  bytes += static_cast<char>(padding >> 8);
  bytes += padByte;
  bytes += static_cast<char>(at & 0xFF);
  bytes += static_cast<char>(at >> 8);
  bytes += static_cast<char>(flags | (nearChunkEnd ? 0x40 : 0));
  return bytes + rest;
}

// Seeds with the marker at the start, across the first chunk's end, ending
// with it, its header across it, after it; decoys in front; a cut header;
// two markers; none.
void markerSeeds(const std::filesystem::path& dir) {
  const std::string header =
      rescatWordBytes(0x01000000) + rescatWordBytes(0) + rescatWordBytes(3) + rescatWordBytes(40);
  // From 64 bytes before the chunk's end: 56 puts the marker 8 bytes in
  // front of it.
  rescatWriteFile(dir / "at-start", markerInput(0, false, 'a', 0, 0, header + rescatFiller(20, 1)));
  rescatWriteFile(dir / "across-chunk", markerInput(56, true, 'b', 0, 0, header));
  rescatWriteFile(dir / "ends-chunk", markerInput(48, true, 'c', 0, 0, header + "tail"));
  rescatWriteFile(dir / "header-across", markerInput(44, true, 'd', 0, 0, header));
  rescatWriteFile(dir / "second-chunk",
                  markerInput(100, true, 'e', 10, 0, rescatFiller(10, 2) + header));
  rescatWriteFile(dir / "doubled-first-byte", markerInput(30, false, 'f', 0, 1, header));
  rescatWriteFile(dir / "broken-prefix", markerInput(55, true, '\xDD', 0, 9, header));
  rescatWriteFile(dir / "cut-header", markerInput(5, false, 'g', 0, 0, header.substr(0, 10)));
  rescatWriteFile(dir / "two-markers",
                  markerInput(40, false, 'h', 0, 0x20, header + rescatFiller(50, 3)));
  rescatWriteFile(dir / "none", markerInput(100, false, '\0', 0, 0x10, rescatFiller(300, 4)));
  rescatWriteFile(dir / "tiny", "\xDD\xDE");
}

// The dirlist target's input (see dirlist_fuzz.cc, FuzzedDataProvider):
// the path and the pattern, each ended by a backslash and one more byte
// (a backslash in them doubled), the list, and the selector's byte last.
std::string dirlistInput(const std::string& path, const std::string& pattern,
                         const std::string& list, bool selector) {
  const auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '\\') {
        out += '\\';
      }
    }
    return out + "\\;";
  };
  return escaped(path) + escaped(pattern) + list + (selector ? '\x01' : '\x00');
}

void dirlistSeeds(const std::filesystem::path& dir) {
  rescatWriteFile(dir / "wildcards",
                  dirlistInput("mesg\\sql1.msb", "sql*.msb", "mesg/sql*.msb  nls/  *", true));
  rescatWriteFile(dir / "spaces", dirlistInput("a.msb", ".msb", "  top.msb\tx   mesg ", false));
  rescatWriteFile(dir / "empty", dirlistInput("x/y", "", "", false));
  rescatWriteFile(dir / "too-short",
                  dirlistInput("sql.msb", "sql*.msb", "Attic attic/ mesg\\* noext", true));
  rescatWriteFile(dir / "prefix", dirlistInput("dir\\sqlx.msb", "q*.msb",
                                               "zencore/zoneinfo ./mesg/../nls nls\\a.nlb", true));
  rescatWriteFile(dir / "separators",
                  dirlistInput("a/b\\c.d.e", "*.e", "/ \\ mesg/ mesg\\ mesg/deep/", false));
  rescatWriteFile(dir / "repeated", dirlistInput("top.msb", "top.msb", "* * mesg * mesg", false));
}

// The sections target's input (see sections_fuzz.cc): the byte asked
// about and an array's length, then the file.
std::string sectionsInput(std::uint32_t offset, std::uint32_t arrayBytes, const std::string& file) {
  return rescatWordBytes(offset) + rescatWordBytes(arrayBytes) + file;
}

// ELF files of both classes and byte orders, without section headers,
// damaged; a PE32+ file; neither.
void sectionsSeeds(const std::filesystem::path& dir) {
  const std::string body = rescatFiller(4096, 3);
  const std::vector<rescatElfSection> sections = {
      {".text", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC | RESCAT_SHF_EXECINSTR, 1024, 1024},
      {".rodata", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, 2048, 512},
      {".eh_frame", RESCAT_SHT_PROGBITS, RESCAT_SHF_ALLOC, 2560, 256},
      {".bss", RESCAT_SHT_NOBITS, RESCAT_SHF_ALLOC, 3072, 800},
  };
  const std::vector<rescatElfSegment> segments = {{RESCAT_PT_LOAD, 0, 2048, 2048},
                                                  {RESCAT_PT_NOTE, 2048, 32, 32},
                                                  {RESCAT_PT_LOAD, 2048, 1024, 1024},
                                                  {RESCAT_PT_LOAD, 3072, 0, 800}};
  rescatWriteFile(dir / "elf64",
                  sectionsInput(2100, 400, rescatElfFile(true, false, body, sections, segments)));
  rescatWriteFile(dir / "elf32-big-endian",
                  sectionsInput(2100, 500, rescatElfFile(false, true, body, sections, segments)));
  rescatWriteFile(dir / "elf-code",
                  sectionsInput(1100, 16, rescatElfFile(true, true, body, sections, segments)));
  rescatWriteFile(dir / "elf-segments",
                  sectionsInput(2100, 400, rescatElfFile(true, false, body, {}, segments, false)));
  std::string damaged = rescatElfFile(false, false, body, sections, segments);
  damaged[49] = '\x7f';  // e_shnum's high byte
  rescatWriteFile(dir / "elf-damaged", sectionsInput(2100, 400, damaged));
  const std::vector<rescatPeSection> pe = {
      {".text", 900, 1024, 1024, RESCAT_SCN_CNT_CODE | RESCAT_SCN_MEM_EXECUTE},
      {".rdata", 300, 512, 2048, RESCAT_SCN_CNT_INITIALIZED_DATA | RESCAT_SCN_MEM_READ},
      {".bss", 4096, 0, 0, RESCAT_SCN_MEM_READ},
  };
  rescatWriteFile(dir / "pe", sectionsInput(2100, 200, rescatPeFile(body, pe)));
  rescatWriteFile(dir / "neither", sectionsInput(100, 64, rescatFiller(300, 4)));
  rescatWriteFile(dir / "elf-magic-only", sectionsInput(0x835, 0x190,
                                                        "\x7f"
                                                        "ELF"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  rescatFuzzQuiet();
  const std::filesystem::path root = std::filesystem::absolute(argv[1]);
  for (const char* target : {"marker", "dirlist", "store", "reader", "sections"}) {
    std::filesystem::create_directories(root / target);
  }
  markerSeeds(root / "marker");
  dirlistSeeds(root / "dirlist");
  storeSeeds(root / "store");
  readerSeeds(root / "reader");
  sectionsSeeds(root / "sections");
  return 0;
}
