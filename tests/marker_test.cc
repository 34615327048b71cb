// The marker search: the first marker with a complete header, wherever the
// 2048-byte chunks cut it, and nothing when there is none.
#include "image/marker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/layout.h"
#include "support/platform_texts.h"
#include "support/temp_dir.h"

namespace {

const std::string MARKER(reinterpret_cast<const char*>(RESCAT_PATTERN_BYTES.data()),
                         RESCAT_PATTERN_BYTES.size());

std::string word(std::uint32_t value) {
  std::string bytes(4, '\0');
  rescatPutWord(reinterpret_cast<std::uint8_t*>(bytes.data()), value);
  return bytes;
}

std::string header(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return word(version) + word(0xFFFFFFFF) + word(numFiles) + word(arrSize);
}

// size filler bytes: a pattern without 0xDD.
std::string filler(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 7 % 200);
  }
  return bytes;
}

struct searchResult {
  rescatMarker marker;
  int status = 0;  // the exit status when the search ended the process
  std::string out;
  std::string bytesAfter;  // the file afterwards
};

// rescatFindMarker on a file holding bytes (or on no file), under seam.
searchResult search(const std::optional<std::string>& bytes, hostSeam& seam) {
  const rescatTempDir dir;
  const std::string path =
      bytes ? dir.write("lib.so", *bytes).string() : (dir.path / "missing.so").string();
  searchResult result;
  testing::internal::CaptureStdout();
  {
    hostSeamScope scope(seam);
    try {
      result.marker = rescatFindMarker(path.c_str());
    } catch (const hostExitRequest& exit) {
      result.status = exit.status_hostExitRequest;
    }
    // The handle a found marker leaves open is the caller's: close it here.
    if (result.marker.file_rescatMarker != nullptr) {
      hostError err{};
      hostFileClose(result.marker.file_rescatMarker, &err);
    }
    EXPECT_TRUE(seam.files_hostSeam.empty()) << "the search left a file open";
  }
  result.out = testing::internal::GetCapturedStdout();
  for (std::size_t at = 0; (at = result.out.find(path, at)) != std::string::npos;) {
    result.out.replace(at, path.size(), "LIB");
  }
  result.bytesAfter = bytes ? rescatReadFile(path) : "";
  return result;
}

searchResult search(const std::optional<std::string>& bytes) {
  hostSeam seam;
  return search(bytes, seam);
}

TEST(MarkerTest, FindsTheFirstMarkerWhereverTheChunksCutIt) {
  struct markerCase {
    const char* name;
    std::string bytes;
    std::uint64_t records;  // the marker's position + 32
  };
  const std::string head = header(0x01000000, 7, 99);
  const std::vector<markerCase> cases = {
      {"at the very start", MARKER + head + filler(100), 32},
      {"across the first chunk boundary", filler(2040) + MARKER + head, 2072},
      {"its last byte ending a chunk", filler(2032) + MARKER + head + filler(5), 2064},
      {"ending 4 bytes before a chunk's end", filler(2028) + MARKER + head, 2060},
      {"its first byte ending a chunk", filler(2047) + MARKER + head, 2079},
      {"the header across the second boundary", filler(4090) + MARKER + head, 4122},
      {"after a false start", filler(10) + "\xDD" + MARKER + head, 43},
      {"after a partial marker across a boundary",
       filler(2040) + MARKER.substr(0, 9) + filler(3000) + MARKER + head, 5081},
      {"the first of two", filler(3) + MARKER + head + MARKER + header(5, 6, 7), 35},
      {"a marker whose header is only just complete", filler(64) + MARKER + head, 96},
  };
  for (const markerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const searchResult result = search(c.bytes);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    ASSERT_TRUE(result.marker.found_rescatMarker);
    EXPECT_EQ(result.marker.records_rescatMarker, c.records);
    EXPECT_EQ(result.marker.createVersion_rescatMarker, 0x01000000u);
    EXPECT_EQ(result.marker.numFiles_rescatMarker, 7u);
    EXPECT_EQ(result.marker.arrSize_rescatMarker, 99u);
    EXPECT_EQ(result.bytesAfter, c.bytes) << "the search wrote to the file";
  }
}

TEST(MarkerTest, NoCompleteMarkerAndHeaderIsNotFound) {
  struct missingCase {
    const char* name;
    std::string bytes;
  };
  const std::vector<missingCase> cases = {
      {"an empty file", ""},
      {"no marker", filler(5000)},
      {"a header cut after 10 bytes", filler(100) + MARKER + std::string(10, '\1')},
      {"a header cut across a chunk", filler(2040) + MARKER + std::string(15, '\1')},
      {"a marker cut short", filler(2040) + MARKER.substr(0, 15)},
      {"a marker with one byte wrong",
       MARKER.substr(0, 12) + "\x02" + MARKER.substr(13) + header(1, 2, 3)},
  };
  for (const missingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const searchResult result = search(c.bytes);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Error: marker not found in LIB\n");
    EXPECT_FALSE(result.marker.found_rescatMarker);
    EXPECT_EQ(result.marker.createVersion_rescatMarker, 0u);
    EXPECT_EQ(result.marker.numFiles_rescatMarker, 0u);
    EXPECT_EQ(result.marker.arrSize_rescatMarker, 0u);
    EXPECT_EQ(result.bytesAfter, c.bytes);
  }
}

// A read that fails part-way ends the search like the end of the file.
TEST(MarkerTest, AFailedReadEndsTheSearch) {
  hostSeam seam;
  seam.faults_hostSeam = {hostSeamFault(hostCall::fileRead, 2)};
  const searchResult result = search(filler(2048) + MARKER + header(1, 2, 3), seam);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Error: marker not found in LIB\n");
  EXPECT_FALSE(result.marker.found_rescatMarker);
}

TEST(MarkerTest, ALibraryThatCannotBeOpenedEndsTheRun) {
  const searchResult result = search(std::nullopt);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.out.rfind(
          "Error: can't write to LIB\nZEN-27300: open failed, " + RESCAT_NO_SUCH_FILE + "\n", 0),
      0u)
      << result.out;
  EXPECT_NE(result.out.find("ZEN-27303: LIB\n"), std::string::npos) << result.out;
}

// Against a plain search over files full of marker fragments: the first
// occurrence whose 16 header bytes follow inside the file, or none.
TEST(MarkerTest, AgreesWithAPlainSearch) {
  std::mt19937 random(4096);
  const std::vector<std::string> pieces = {
      MARKER,     MARKER.substr(0, 1), MARKER.substr(0, 5), MARKER.substr(0, 15),
      "\xDD\xDE", filler(2048),        filler(13),          header(1, 2, 3),
      "\x01"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    for (unsigned n = random() % 12; n > 0; --n) {
      bytes += pieces[random() % pieces.size()];
    }
    // The first marker's header cut short means no array at all.
    const std::size_t first = bytes.find(MARKER);
    const bool expected = first != std::string::npos && first + 32 <= bytes.size();
    const searchResult result = search(bytes);
    ASSERT_EQ(result.marker.found_rescatMarker, expected) << "round " << round;
    if (expected) {
      ASSERT_EQ(result.marker.records_rescatMarker, first + 32) << "round " << round;
      ASSERT_EQ(result.marker.numFiles_rescatMarker,
                rescatGetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + first + 24));
    }
  }
}

}  // namespace
