// The section parse (image/library_sections.h) and the array's place
// (image/array_section.h) on mutated ELF and PE files.
//
// The input's first 8 bytes are two little-endian words: the byte asked
// about (taken modulo the file's length) and an array's length; the rest is
// the file.  Whatever the input:
//   - no read fails: every read the parse makes lies inside the file, which
//     holds the bytes it had, so a read past its end would come up short;
//   - the answer is the same with the file's first 64 bytes given and with
//     none (the parse then reads them itself);
//   - a file is taken for ELF exactly when it begins with ELF's magic, and
//     for neither only when it has no PE signature where its DOS header
//     points;
//   - a section or segment found with bytes holds the byte asked about and
//     lies inside the file; one found without bytes has none;
//   - the array fits exactly when the file is neither, or a section with
//     bytes and no code holds it to its end;
//   - the reads are few: the file header, the table a batch of 4096 bytes at
//     a time, the name;
//   - the file is never written and nothing is left open.
// The seeds (make_seeds.cc) are ELF files of both classes and byte orders,
// with and without section headers, a PE32+ file, and damaged tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "image/array_section.h"
#include "image/library_sections.h"
#include "kit/files.h"

namespace {

const rescatTempDir& scratch() {
  static const rescatTempDir dir("fuzz-sections");
  return dir;
}

std::uint32_t littleWord(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Whether bytes carry a PE signature where their DOS header points.
bool plainPe(const std::string& bytes) {
  if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') {
    return false;
  }
  const std::uint64_t at = littleWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 0x3C);
  return at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, "PE\0\0", 4) == 0;
}

struct answer {
  rescatHolderSearch search;
  rescatHolder holder;
  int reads;
};

answer find(const std::filesystem::path& path, const std::string& bytes, std::uint64_t offset,
            bool withHead) {
  hostSeam seam;
  hostSeamScope scope(seam);
  hostError err{};
  hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_READ, &err);
  rescatFuzzCheck(file != nullptr, "cannot open the input");
  const std::size_t headLength = withHead ? std::min<std::size_t>(bytes.size(), 64) : 0;
  answer found{};
  found.search =
      rescatFindHolder(file, bytes.size(),
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), headLength),
                       offset, &found.holder, &err);
  found.reads = seam.calls_hostSeam[static_cast<std::size_t>(hostCall::fileRead)];
  hostFileClose(file, &err);
  rescatFuzzCheck(seam.files_hostSeam.empty(), "the parse left the file open");
  return found;
}

void checkHolder(const answer& found, const std::string& bytes, std::uint64_t offset) {
  rescatFuzzCheck(found.search != rescatHolderSearch::unreadable, "a read failed or came up short");
  const bool elf = bytes.size() >= 4 && std::memcmp(bytes.data(),
                                                    "\x7f"
                                                    "ELF",
                                                    4) == 0;
  const rescatHolder& holder = found.holder;
  if (found.search == rescatHolderSearch::neither) {
    rescatFuzzCheck(!elf && !plainPe(bytes), "an ELF or PE file taken for neither");
    return;
  }
  rescatFuzzCheck(elf == (holder.format_rescatHolder == rescatLibraryFormat::elf),
                  "ELF told wrongly");
  rescatFuzzCheck(elf || plainPe(bytes), "a file without a PE signature taken for PE");
  if (found.search == rescatHolderSearch::damaged) {
    rescatFuzzCheck(holder.damage_rescatHolder != nullptr, "damage without a reason");
    return;
  }
  const rescatHolderKind kind = holder.kind_rescatHolder;
  if (kind == rescatHolderKind::data || kind == rescatHolderKind::code) {
    rescatFuzzCheck(holder.begin_rescatHolder <= offset && offset < holder.end_rescatHolder &&
                        holder.end_rescatHolder <= bytes.size(),
                    "a holder that does not hold the byte inside the file");
  } else {
    rescatFuzzCheck(holder.begin_rescatHolder == 0 && holder.end_rescatHolder == 0,
                    "a holder without bytes that has some");
  }
  rescatFuzzCheck(holder.name_rescatHolder[RESCAT_SECTION_NAME] == '\0', "an unterminated name");
  // The header, the table a batch at a time (an entry is at least 32 bytes
  // and a table lies inside the file), and the name.
  rescatFuzzCheck(found.reads <= 4 + static_cast<int>(bytes.size() / 4096 + 1) * 2,
                  "more reads than the headers take");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 8) {
    return 0;
  }
  const std::string bytes(reinterpret_cast<const char*>(input + 8), size - 8);
  if (bytes.empty()) {
    return 0;
  }
  const std::uint64_t offset = littleWord(input) % bytes.size();
  const std::uint64_t arrayBytes = littleWord(input + 4);
  const auto path = scratch().path / "library";
  rescatWriteFile(path, bytes);

  const answer given = find(path, bytes, offset, true);
  const answer read = find(path, bytes, offset, false);
  checkHolder(given, bytes, offset);
  rescatFuzzCheck(
      given.search == read.search &&
          given.holder.kind_rescatHolder == read.holder.kind_rescatHolder &&
          given.holder.begin_rescatHolder == read.holder.begin_rescatHolder &&
          given.holder.end_rescatHolder == read.holder.end_rescatHolder &&
          given.holder.index_rescatHolder == read.holder.index_rescatHolder &&
          std::strcmp(given.holder.name_rescatHolder, read.holder.name_rescatHolder) == 0,
      "the answer depends on whether the file's first bytes were given");

  hostError err{};
  hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_READ, &err);
  rescatFuzzCheck(file != nullptr, "cannot open the input");
  char why[RESCAT_ARRAY_PLACE_TEXT];
  const rescatArrayPlace place =
      rescatCheckArraySection(file, bytes.size(), {}, offset, arrayBytes, why, &err);
  hostFileClose(file, &err);
  const rescatHolder& holder = given.holder;
  const bool fits = given.search == rescatHolderSearch::neither ||
                    (given.search == rescatHolderSearch::found &&
                     holder.kind_rescatHolder == rescatHolderKind::data &&
                     arrayBytes <= holder.end_rescatHolder - offset);
  rescatFuzzCheck(place == (fits ? rescatArrayPlace::fits : rescatArrayPlace::refused),
                  "the array's place disagrees with its holder");
  rescatFuzzCheck(place != rescatArrayPlace::refused || std::strlen(why) > 0,
                  "a refusal without a reason");
  rescatFuzzCheck(rescatReadFile(path) == bytes, "the parse changed the file");
  return 0;
}
