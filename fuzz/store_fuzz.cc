// The whole store phase on mutated library files.
//
// The input is the library file.  `rescat -s` runs in this process, in a
// scratch directory that holds a small fixed data tree, storing the tree into
// that file.  Whatever the input, after the run:
//   - the file has its old length;
//   - no byte outside [marker, marker + 4 x ARRSIZE) has changed, the marker
//     and ARRSIZE being those of the first marker that a whole header
//     follows; without one, no byte has changed;
//   - the marker and the header words the store reads are unchanged;
//   - the status is 0 or 1, and a run that completed left nothing allocated
//     or open;
//   - a run that completed embedded every file of the tree: each record
//     names one of them and points at its bytes, inside the array.
// The seeds (make_seeds.cc) are libraries that the tree fits, and some that
// it does not.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "driver/driver.h"
#include "fuzz/fuzz_support.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "kit/files.h"
#include "kit/marker_bytes.h"

namespace {

const std::filesystem::path& home() {
  static const rescatTempDir scratch("fuzz-store");
  static const bool made = [] {
    rescatFuzzMakeStoreTree(scratch);
    return true;
  }();
  (void)made;
  return scratch.path;
}

constexpr const char* libraryName = "library.so";

// The tree's files by the path the walk gives them, with their contents.
const std::map<std::string, std::string>& treeContents() {
  static const std::map<std::string, std::string> contents = [] {
    std::map<std::string, std::string> files;
    for (const rescatFuzzTreeFile& file : rescatFuzzStoreTree) {
      files.emplace(file.path, rescatFuzzTreeBytes(file));
    }
    return files;
  }();
  return contents;
}

// The stored image at image (its first 4 x ARRSIZE bytes) holds every tree
// file once, records in name order, each pointing inside the image.
void checkImage(std::string_view image, std::uint32_t numFiles) {
  const auto word = [&](std::size_t at) {
    return rescatGetWord(reinterpret_cast<const std::uint8_t*>(image.data()) + at);
  };
  const auto& contents = treeContents();
  rescatFuzzCheck(numFiles == contents.size(), "a completed store of another number of files");
  std::string previous;
  for (std::size_t i = 0; i < numFiles; ++i) {
    const std::size_t record = RESCAT_SRC_OFF + RESCAT_FR_SIZE * i;
    const std::uint64_t offset = word(record);
    const std::uint64_t nameAt = word(record + 4);
    const std::uint64_t size = word(record + 8);
    rescatFuzzCheck(word(record + 12) == 0, "a record's attributes are not 0");
    rescatFuzzCheck(offset % 8 == 0, "a file's offset is not a multiple of 8");
    rescatFuzzCheck(
        RESCAT_SRC_OFF + nameAt < image.size() && RESCAT_SRC_OFF + offset + size <= image.size(),
        "a record points outside the array");
    const std::string_view rest = image.substr(RESCAT_SRC_OFF + nameAt);
    const std::string name(rest.substr(0, rest.find('\0')));
    rescatFuzzCheck(i == 0 || previous < name, "the records are not in name order");
    const auto file = contents.find(name);
    rescatFuzzCheck(file != contents.end(), "a record names no file of the tree");
    rescatFuzzCheck(image.substr(RESCAT_SRC_OFF + offset, size) == file->second,
                    "a stored file's bytes differ from the file's");
    previous = name;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string before(reinterpret_cast<const char*>(data), size);
  const auto library = home() / libraryName;
  rescatWriteFile(library, before);

  rescatStepResult run;
  {
    rescatFuzzInDirectory here(home());
    run = rescatFuzzProgram(
        rescatMain, {"rescat", "-s", libraryName, rescatFuzzStoreList, rescatFuzzStoreExtensions});
  }
  rescatFuzzCheck(run.status == 0 || run.status == 1, "the store ended with another status");
  rescatFuzzCheck(run.status != 0 || run.left == 0, "a completed store left something live");

  const std::string after = rescatReadFile(library);
  rescatFuzzCheck(after.size() == before.size(), "the store changed the library's length");
  const std::size_t at = rescatArrayAt(before);
  if (at == std::string::npos) {
    rescatFuzzCheck(after == before, "the store wrote into a library without an array");
    rescatFuzzCheck(run.status == 1, "a store without an array succeeded");
    return 0;
  }
  const std::uint64_t arrayBytes =
      4 * std::uint64_t{rescatHeaderWord(before, at, RESCAT_HDR_ARRSIZE)};
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(at + arrayBytes, size));
  rescatFuzzCheck(after.compare(0, at, before, 0, at) == 0,
                  "the store changed a byte in front of the array");
  rescatFuzzCheck(after.compare(end, std::string::npos, before, end, std::string::npos) == 0,
                  "the store changed a byte behind the array");
  // The marker and the header words that the store reads stay as they were.
  for (const int word : {RESCAT_HDR_CREATE_VERSION, RESCAT_HDR_NUMFILES, RESCAT_HDR_ARRSIZE}) {
    rescatFuzzCheck(rescatHeaderWord(after, at, word) == rescatHeaderWord(before, at, word),
                    "the store changed a header word it reads");
  }
  rescatFuzzCheck(after.compare(at, RESCAT_PATLEN, before, at, RESCAT_PATLEN) == 0,
                  "the store changed the marker");
  if (run.status == 0) {
    rescatFuzzCheck(rescatHeaderWord(after, at, RESCAT_HDR_STORE_VERSION) == hostLibVersion(),
                    "a completed store did not write its version");
    rescatFuzzCheck(at + arrayBytes <= size, "a store into an array past the file's end");
    checkImage(std::string_view(after).substr(at, end - at),
               rescatHeaderWord(before, at, RESCAT_HDR_NUMFILES));
  }
  return 0;
}
