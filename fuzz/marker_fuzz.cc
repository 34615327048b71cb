// The marker search against a plain search over the same bytes.
//
// The first six input bytes shape the library file so that the marker falls
// anywhere relative to the search's chunks, whatever their size:
//   0-1  a number v that sets the padding in front of the rest: v bytes,
//        up to a header more than the chunk or 4 KiB, whichever is less; or,
//        with bit 6 of byte 5, a chunk less 64 plus v % 128, so that what
//        follows starts within 64 bytes on either side of the first chunk's
//        end
//   2    the padding's byte (0xDD, 0x00 and the like make decoys)
//   3-4  where in the rest of the input the marker goes
//   5    bits 0-3: that many leading marker bytes in front of it (a partial
//        match that breaks off); bit 4: no marker is put in; bit 5: a
//        second marker with another header at the end; bit 6: see 0-1
// The rest of the input is the file's other bytes, the header included:
// whatever follows the marker.  The file is written to a scratch directory
// and searched; found, the records position, the three header words and the
// handle must agree with the plain search, and the file must be unchanged.
// A library with a second array behind the first one's reserved words fails
// the search (a library carries one image), and only such a library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "image/layout.h"
#include "image/marker.h"
#include "kit/files.h"
#include "kit/marker_bytes.h"

namespace {

const rescatTempDir& scratch() {
  static const rescatTempDir dir("fuzz-marker");
  return dir;
}

std::string libraryFile(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t controls = 6;
  if (size < controls) {
    return std::string(reinterpret_cast<const char*>(data), size);
  }
  // Most inputs stay small, so that the fuzzer runs fast whatever the
  // chunk's size; the chunk's end is reached by bit 6.
  constexpr std::size_t near = 64;
  constexpr std::size_t far = 4096;
  static_assert(RESCAT_SEARCH_CHUNK >= near);
  const std::size_t v = data[0] | std::size_t{data[1]} << 8;
  const std::size_t padding = (data[5] & 0x40) != 0
                                  ? RESCAT_SEARCH_CHUNK - near + v % (2 * near)
                                  : v % (std::min(RESCAT_SEARCH_CHUNK, far) + RESCAT_SRC_OFF + 1);
  const std::string_view rest(reinterpret_cast<const char*>(data) + controls, size - controls);
  const std::size_t at = (data[3] | std::size_t{data[4]} << 8) % (rest.size() + 1);

  std::string file(padding, static_cast<char>(data[2]));
  file += rest.substr(0, at);
  if ((data[5] & 0x10) == 0) {
    file += rescatMarkerBytes().substr(0, data[5] & 0x0F);
    file += rescatMarkerBytes();
  }
  file += rest.substr(at);
  if ((data[5] & 0x20) != 0) {
    file += rescatMarkerBytes();
    file += std::string(RESCAT_ARR_HDR, '\x5A');
  }
  return file;
}

// Whether a second array lies behind the first at at: a marker and a whole
// header behind the first one's 4 x ARRSIZE bytes (at least its own 32).
bool holdsAnotherArray(std::string_view bytes, std::size_t at) {
  const std::uint64_t words = rescatHeaderWord(bytes, at, RESCAT_HDR_ARRSIZE);
  const std::uint64_t behind = at + std::max<std::uint64_t>(4 * words, RESCAT_SRC_OFF);
  if (behind >= bytes.size()) {
    return false;
  }
  const std::size_t next = rescatArrayAt(bytes.substr(static_cast<std::size_t>(behind)));
  return next != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = libraryFile(data, size);
  const auto path = scratch().path / "library.so";
  rescatWriteFile(path, bytes);

  const std::size_t first = rescatArrayAt(bytes);
  const bool twoArrays = first != std::string::npos && holdsAnotherArray(bytes, first);
  rescatMarker marker;
  {
    hostSeam seam;
    hostSeamScope scope(seam);
    rescatFailure failure;
    const bool failed = rescatFindMarker(path.c_str(), &marker, &failure) == rescatSearch::failed;
    rescatFuzzCheck(failed == twoArrays, twoArrays ? "a second array was not refused"
                                                   : "the search failed on a readable library");
    if (marker.found_rescatMarker) {
      rescatFuzzCheck(marker.file_rescatMarker != nullptr, "found, but no handle");
      hostError err{};
      hostFileClose(marker.file_rescatMarker, &err);
    }
    rescatFuzzCheck(seam.files_hostSeam.empty(), "the search left the library open");
    rescatFuzzCheck(seam.blocks_hostSeam.empty(), "the search left memory allocated");
  }

  const std::size_t at = twoArrays ? std::string::npos : first;
  if (at == std::string::npos) {
    rescatFuzzCheck(!marker.found_rescatMarker, "found an array the plain search does not");
    rescatFuzzCheck(marker.file_rescatMarker == nullptr, "not found, but a handle");
    rescatFuzzCheck(marker.createVersion_rescatMarker == 0 && marker.numFiles_rescatMarker == 0 &&
                        marker.arrSize_rescatMarker == 0,
                    "not found, but header words");
  } else {
    rescatFuzzCheck(marker.found_rescatMarker, "missed the array the plain search finds");
    rescatFuzzCheck(marker.records_rescatMarker == at + RESCAT_SRC_OFF,
                    "the records position differs from the plain search's");
    rescatFuzzCheck(
        marker.createVersion_rescatMarker == rescatHeaderWord(bytes, at, RESCAT_HDR_CREATE_VERSION),
        "the create version differs");
    rescatFuzzCheck(
        marker.numFiles_rescatMarker == rescatHeaderWord(bytes, at, RESCAT_HDR_NUMFILES),
        "NUMFILES differs");
    rescatFuzzCheck(marker.arrSize_rescatMarker == rescatHeaderWord(bytes, at, RESCAT_HDR_ARRSIZE),
                    "ARRSIZE differs");
  }
  rescatFuzzCheck(rescatReadFile(path) == bytes, "the search changed the library");
  return 0;
}
