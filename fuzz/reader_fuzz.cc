// The image reader, and rescat-inspect list, on mutated library files.
//
// The input is the library file.  The reader opens it under a host seam and
// steps through its records (checked when the image is stored, as they lie
// otherwise).  Whatever the input:
//   - the open ends with a result: an array exactly where the plain search
//     finds one (the first marker that a whole header follows), with the
//     header words there and the state that the header and the array's bytes
//     give; no array otherwise;
//   - no read fails: every read the reader makes lies inside the file, which
//     holds the bytes it had, so a read past its end would come up short;
//   - every record it gives lies inside the input and is the input's bytes
//     there, and so is every name it gives, up to its terminator; a checked
//     record's data lies inside the array and reads as the input's bytes;
//   - a checked name is found by the lookup, as a name that folds alike;
//   - the steps end, and nothing is left open or allocated.
// Then `rescat-inspect list`, as text and as JSON, runs in this process on
// the same file: it ends with status 0 or 1, by returning, and leaves
// nothing open or allocated.
// The seeds (make_seeds.cc) are images that the store wrote into libraries
// laid out for the store target's tree, never stored, stored in part, by
// another version, and broken in the ways the checks refuse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "image/lookup.h"
#include "image/name_order.h"
#include "image/reader.h"
#include "inspect/inspect.h"
#include "kit/files.h"
#include "kit/marker_bytes.h"

namespace {

const rescatTempDir& scratch() {
  static const rescatTempDir dir("fuzz-reader");
  return dir;
}

// Large: in static storage, as the program keeps them.
rescatImage image;
rescatRecordCursor cursor;
std::uint8_t data[64 * 1024];

std::uint32_t wordAt(std::string_view bytes, std::uint64_t at) {
  return rescatGetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

// The state the header and the array's bytes give, computed plainly.
rescatImageState plainState(std::string_view bytes, std::size_t at) {
  const std::uint32_t create = rescatHeaderWord(bytes, at, RESCAT_HDR_CREATE_VERSION);
  const std::uint32_t store = rescatHeaderWord(bytes, at, RESCAT_HDR_STORE_VERSION);
  if (store == 0) {
    const std::uint64_t words = rescatHeaderWord(bytes, at, RESCAT_HDR_ARRSIZE);
    const std::uint64_t end = std::min<std::uint64_t>(at + 4 * words, bytes.size());
    for (std::uint64_t i = at + RESCAT_SRC_OFF; i < end; ++i) {
      if (bytes[i] != '\0') {
        return rescatImageState::incomplete;
      }
    }
    return rescatImageState::generated;
  }
  return store == create ? rescatImageState::stored : rescatImageState::otherVersion;
}

// The record at hand in cursor against the input's bytes.
void checkRecord(std::string_view bytes, bool checked) {
  const std::uint64_t srcOff = image.marker_rescatImage + RESCAT_SRC_OFF;
  const std::uint64_t at = srcOff + RESCAT_FR_SIZE * std::uint64_t{cursor.index_rescatRecordCursor};
  rescatFuzzCheck(at + RESCAT_FR_SIZE <= bytes.size(), "a record outside the input");
  const rescatFR& record = cursor.record_rescatRecordCursor;
  rescatFuzzCheck(record.offset_rescatFR == wordAt(bytes, at) &&
                      record.name_rescatFR == wordAt(bytes, at + 4) &&
                      record.size_rescatFR == wordAt(bytes, at + 8) &&
                      record.attrib_rescatFR == wordAt(bytes, at + 12),
                  "a record that is not the input's bytes");
  if (cursor.named_rescatRecordCursor) {
    const std::uint64_t name = srcOff + record.name_rescatFR;
    const std::uint64_t length = cursor.length_rescatRecordCursor;
    rescatFuzzCheck(name + length < bytes.size(), "a name outside the input");
    rescatFuzzCheck(bytes.substr(name, length + 1) ==
                        std::string_view(cursor.name_rescatRecordCursor, length + 1),
                    "a name that is not the input's bytes");
  }
  if (!checked) {
    return;
  }
  rescatFuzzCheck(cursor.named_rescatRecordCursor, "a checked record without a name");
  const std::uint64_t array = 4 * std::uint64_t{image.arrSize_rescatImage};
  const std::uint64_t start = RESCAT_SRC_OFF + std::uint64_t{record.offset_rescatFR};
  const std::uint64_t end = start + record.size_rescatFR;
  rescatFuzzCheck(end <= array && image.marker_rescatImage + end <= bytes.size(),
                  "a checked record's data outside the array or the input");
  rescatFuzzCheck(RESCAT_SRC_OFF + record.name_rescatFR + cursor.length_rescatRecordCursor < array,
                  "a checked name outside the array");
  for (std::uint64_t done = start; done < end;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof data, end - done));
    rescatFuzzCheck(rescatReadAt(&image, done, data, count), "a read of a checked record failed");
    rescatFuzzCheck(bytes.substr(image.marker_rescatImage + done, count) ==
                        std::string_view(reinterpret_cast<const char*>(data), count),
                    "a file's contents that are not the input's bytes");
    done += count;
  }
}

// Every name of an image that passed every check is found by the lookup, as
// one that folds alike.
void lookUpEveryName() {
  rescatStartRecords(&cursor);
  for (;;) {
    rescatImageFinding finding;
    const int step = rescatNextRecord(&image, &cursor, true, &finding);
    if (step == RESCAT_STEP_END) {
      return;
    }
    rescatFuzzCheck(step == RESCAT_STEP_RECORD, "a second pass that differs from the first");
    std::uint32_t index = 0;
    rescatFR found;
    rescatFuzzCheck(rescatLookupName(&image, cursor.name_rescatRecordCursor, &index, &found) == 1,
                    "the lookup misses a name of a sound image");
    char name[RESCAT_MAX_FILENAME];
    std::size_t length = 0;
    bool tooLong = false;
    rescatFuzzCheck(rescatReadName(&image, found.name_rescatFR, name, &length, &tooLong) == 1 &&
                        rescatLookupCompare(name, cursor.name_rescatRecordCursor) == 0,
                    "the lookup found a name that does not fold alike");
  }
}

void readImage(std::string_view bytes, const std::filesystem::path& path) {
  const int opened = rescatOpenImage(path.string().c_str(), &image);
  const std::size_t at = rescatArrayAt(bytes);
  rescatFuzzCheck(opened != RESCAT_IMAGE_UNREADABLE, "a readable library could not be read");
  if (at == std::string_view::npos) {
    rescatFuzzCheck(opened == RESCAT_IMAGE_NO_ARRAY, "an array the plain search does not find");
    return;
  }
  rescatFuzzCheck(opened == RESCAT_IMAGE_OPEN, "missed the array the plain search finds");
  rescatFuzzCheck(image.marker_rescatImage == at,
                  "the array is not where the plain search finds it");
  rescatFuzzCheck(
      image.createVersion_rescatImage == rescatHeaderWord(bytes, at, RESCAT_HDR_CREATE_VERSION) &&
          image.storeVersion_rescatImage == rescatHeaderWord(bytes, at, RESCAT_HDR_STORE_VERSION) &&
          image.numFiles_rescatImage == rescatHeaderWord(bytes, at, RESCAT_HDR_NUMFILES) &&
          image.arrSize_rescatImage == rescatHeaderWord(bytes, at, RESCAT_HDR_ARRSIZE),
      "header words that are not the input's");
  rescatFuzzCheck(image.state_rescatImage == plainState(bytes, at),
                  "a state the header and the array do not give");
  const bool checked = image.state_rescatImage == rescatImageState::stored;
  rescatImageFinding header[4];
  const int headerFindings = rescatCheckHeader(image, header);
  rescatFuzzCheck(headerFindings >= 0 && headerFindings <= 4,
                  "an impossible count of header findings");
  rescatStartRecords(&cursor);
  std::uint32_t steps = 0;
  int findings = headerFindings;
  for (;;) {
    rescatImageFinding finding;
    const int step = rescatNextRecord(&image, &cursor, checked, &finding);
    rescatFuzzCheck(step != RESCAT_STEP_FAILED, "a read inside the file failed");
    if (step == RESCAT_STEP_END) {
      break;
    }
    rescatFuzzCheck(++steps <= RESCAT_MAX_FILES, "more steps than records");
    if (step == RESCAT_STEP_RECORD) {
      checkRecord(bytes, checked);
    } else {
      rescatFuzzCheck(checked, "a finding from a step without checks");
      ++findings;
      char text[512];
      rescatFormatFinding(finding, text, sizeof text);
    }
  }
  rescatFuzzCheck(steps == rescatRecordCount(image), "the steps missed records");
  if (checked && findings == 0) {
    lookUpEveryName();
  }
  rescatCloseImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(input), size);
  const auto path = scratch().path / "library.so";
  rescatWriteFile(path, bytes);
  {
    hostSeam seam;
    hostSeamScope scope(seam);
    readImage(bytes, path);
    rescatFuzzCheck(seam.files_hostSeam.empty(), "the reader left the library open");
    rescatFuzzCheck(seam.blocks_hostSeam.empty(), "the reader left memory allocated");
  }
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"rescat-inspect", "list", path.string()};
    if (json) {
      args.push_back("--json");
    }
    const rescatStepResult run = rescatFuzzProgram(rescatInspectMain, args);
    rescatFuzzCheck(run.status == 0 || run.status == 1, "list ended with another status");
    rescatFuzzCheck(run.left == 0, "list left something open");
  }
  rescatFuzzCheck(rescatReadFile(path) == bytes, "the reader changed the library");
  return 0;
}
