// The marker search: the first marker with a complete header, wherever the
// first read of 2048 bytes and the large chunks after it cut it, and nothing
// when there is none.
#include "image/marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "kit/faults.h"
#include "kit/platform_texts.h"
#include "kit/store_steps.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

const std::string MARKER = rescatMarkerBytes();

// A header whose store version, which the search does not read, is all ones.
std::string header(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return rescatHeaderBytes({version, numFiles, arrSize}, 0xFFFFFFFF);
}

// A header as the create phase leaves it: this host's version, store
// version 0, an array of 99 words.
std::string freshHeader(std::uint32_t numFiles) {
  return rescatHeaderBytes({hostLibVersion(), numFiles, 99});
}

struct searchResult {
  rescatMarker marker;
  int status = 0;  // the status the search gave, as the store mode would
  std::string out;
  std::string bytesAfter;  // the file afterwards
  int left = 0;            // what the search left open
};

// rescatFindMarker on a file holding bytes (or on no file), under seam.
searchResult search(const std::optional<std::string>& bytes, hostSeam& seam) {
  const rescatTempDir dir;
  const std::string path =
      bytes ? dir.write("lib.so", *bytes).string() : (dir.path / "missing.so").string();
  searchResult result;
  const rescatStepResult step = rescatRunStep(seam, [&] {
    const int status = rescatFindMarkerStep(path.c_str(), &result.marker);
    // The handle a found marker leaves open is the caller's: close it here.
    if (result.marker.file_rescatMarker != nullptr) {
      hostError err{};
      hostFileClose(result.marker.file_rescatMarker, &err);
    }
    return status;
  });
  result.status = step.status;
  result.out = rescatReplaceAll(step.out, path, "LIB");
  result.left = step.left;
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
      {"at the very start", MARKER + head + rescatFiller(100), 32},
      {"across the first chunk boundary", rescatFiller(2040) + MARKER + head, 2072},
      {"its last byte ending a chunk", rescatFiller(2032) + MARKER + head + rescatFiller(5), 2064},
      {"ending 4 bytes before a chunk's end", rescatFiller(2028) + MARKER + head, 2060},
      {"its first byte ending a chunk", rescatFiller(2047) + MARKER + head, 2079},
      {"the header across the second boundary", rescatFiller(4090) + MARKER + head, 4122},
      {"after a false start", rescatFiller(10) + "\xDD" + MARKER + head, 43},
      {"after a partial marker across a boundary",
       rescatFiller(2040) + MARKER.substr(0, 9) + rescatFiller(3000) + MARKER + head, 5081},
      {"the first of two", rescatFiller(3) + MARKER + head + MARKER + header(5, 6, 7), 35},
      {"a marker whose header is only just complete", rescatFiller(64) + MARKER + head, 96},
  };
  for (const markerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const searchResult result = search(c.bytes);
    EXPECT_EQ(result.left, 0) << "the search left a file open";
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
      {"no marker", rescatFiller(5000)},
      {"a header cut after 10 bytes", rescatFiller(100) + MARKER + std::string(10, '\1')},
      {"a header cut across a chunk", rescatFiller(2040) + MARKER + std::string(15, '\1')},
      {"a marker cut short", rescatFiller(2040) + MARKER.substr(0, 15)},
      {"a marker with one byte wrong",
       MARKER.substr(0, 12) + "\x02" + MARKER.substr(13) + header(1, 2, 3)},
  };
  for (const missingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const searchResult result = search(c.bytes);
    EXPECT_EQ(result.left, 0) << "the search left a file open";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Error: marker not found in LIB\n");
    EXPECT_FALSE(result.marker.found_rescatMarker);
    EXPECT_EQ(result.marker.createVersion_rescatMarker, 0u);
    EXPECT_EQ(result.marker.numFiles_rescatMarker, 0u);
    EXPECT_EQ(result.marker.arrSize_rescatMarker, 0u);
    EXPECT_EQ(result.bytesAfter, c.bytes);
  }
}

// A read that fails part-way ends the search with its record: the library
// may hold a marker the search never reached, so it is no "not found".  The
// same for a read behind the array found.
TEST(MarkerTest, AFailedReadEndsTheSearchAndSaysSo) {
  for (const int nth : {2, 3}) {
    SCOPED_TRACE(nth);
    hostSeam seam;
    seam.faults_hostSeam = {rescatPlannedFailure(hostCall::fileRead, nth, "read")};
    const searchResult result =
        search(rescatFiller(2048) + MARKER + header(1, 2, 3) + rescatFiller(100), seam);
    EXPECT_EQ(result.left, 0) << "the search left a file open";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: Cannot read the target file LIB\n" + rescatPlannedLines("read"));
    EXPECT_FALSE(result.marker.found_rescatMarker);
  }
}

// A library carries one image: a second array, anywhere behind the first
// one's reserved words, stops the search with how many and where; one that
// lies inside the first array's words is its stored bytes, not an array.
TEST(MarkerTest, ASecondArrayIsRefused) {
  const std::string first = MARKER + header(1, 2, 16) + std::string(32, '\0');
  const struct {
    const char* name;
    std::string bytes;
    std::string out;  // empty: found
  } cases[] = {
      {"two arrays", rescatFiller(10) + first + rescatFiller(7) + first,
       "Error: LIB holds 2 arrays reserved by `rescat -c`, at bytes 10 and 81; a library carries "
       "one image, so nothing is stored\n"},
      {"three arrays", first + first + first,
       "Error: LIB holds 3 arrays reserved by `rescat -c`, at bytes 0, 64 and 128; a library "
       "carries one image, so nothing is stored\n"},
      {"a marker inside the array's words", MARKER + header(1, 2, 16) + MARKER + header(1, 2, 8),
       ""},
      {"a marker behind without its header", first + MARKER + "\x01", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const searchResult result = search(c.bytes);
    EXPECT_EQ(result.left, 0) << "the search left a file open";
    EXPECT_EQ(result.status, c.out.empty() ? 0 : 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.marker.found_rescatMarker, c.out.empty());
    EXPECT_EQ(result.bytesAfter, c.bytes);
  }
}

TEST(MarkerTest, ALibraryThatCannotBeOpenedEndsTheRun) {
  const searchResult result = search(std::nullopt);
  EXPECT_EQ(result.left, 0) << "the search left a file open";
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
      "\xDD\xDE", rescatFiller(2048),  rescatFiller(13),    header(1, 2, 3),
      "\x01"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    for (unsigned n = random() % 12; n > 0; --n) {
      bytes += pieces[random() % pieces.size()];
    }
    // The first marker's header cut short means no array at all; another
    // array behind the first's reserved words (its header's ARRSIZE, or only
    // its marker and header when that says less) means two.
    const std::size_t first = bytes.find(MARKER);
    const bool found = first != std::string::npos && first + 32 <= bytes.size();
    std::uint64_t words = 0;
    for (int k = 3; found && k >= 0; --k) {
      words =
          words << 8 | static_cast<unsigned char>(bytes[first + 28 + static_cast<std::size_t>(k)]);
    }
    const std::uint64_t behind = first + std::max<std::uint64_t>(4 * words, 32);
    const std::size_t second = found && behind < bytes.size()
                                   ? bytes.find(MARKER, static_cast<std::size_t>(behind))
                                   : std::string::npos;
    const bool expected = found && (second == std::string::npos || second + 32 > bytes.size());
    const searchResult result = search(bytes);
    EXPECT_EQ(result.left, 0) << "the search left a file open";
    ASSERT_EQ(result.marker.found_rescatMarker, expected) << "round " << round;
    if (expected) {
      ASSERT_EQ(result.marker.records_rescatMarker, first + 32) << "round " << round;
      ASSERT_EQ(result.marker.numFiles_rescatMarker,
                rescatGetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + first + 24));
    }
  }
}

// --- The large chunks after the first read -------------------------------

// size bytes dense with 0xDD and marker beginnings, but no whole marker.
std::string decoys(std::size_t size) {
  const std::string pieces[] = {"\xDD", "\xDD\xDE", MARKER.substr(0, 9), MARKER.substr(0, 15),
                                "\x01\x02\x03"};
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) {
    bytes += pieces[i * 7 % 5];
  }
  bytes.resize(size);
  return bytes;
}

TEST(MarkerTest, TheSearchFindsTheMarkerWhereverTheLargeChunksCutIt) {
  // The first read ends at RESCAT_SEARCH_FIRST, each later one a chunk on.
  constexpr std::size_t END = RESCAT_SEARCH_FIRST + RESCAT_SEARCH_CHUNK;
  struct boundaryCase {
    const char* name;
    std::size_t at;  // the marker's position
  };
  const std::vector<boundaryCase> cases = {
      {"across the end of the second read", END - 8},
      {"its last byte ending a read", END - 16},
      {"ending 4 bytes before a read's end", END - 20},
      {"its first byte ending a read", END - 1},
      {"at the start of the third read", END},
      {"across the end of the third read", END + RESCAT_SEARCH_CHUNK - 3},
  };
  for (const boundaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool dense : {false, true}) {
      // A decoy run may end in a marker's beginning: a filler byte apart.
      const std::string front =
          dense ? decoys(c.at - 1) + "\x01" : rescatFiller(c.at, static_cast<int>(c.at % 7));
      const searchResult result = search(front + MARKER + freshHeader(7) + rescatFiller(40));
      ASSERT_TRUE(result.marker.found_rescatMarker) << (dense ? "among decoys" : "");
      EXPECT_EQ(result.marker.records_rescatMarker, c.at + 32);
      EXPECT_EQ(result.marker.numFiles_rescatMarker, 7u);
      EXPECT_EQ(result.out, "");
    }
  }

  // A partial marker across a read's end, then the real one; and a marker
  // whose header the file cuts short across a read's end.
  const std::string partial =
      rescatFiller(END - 5) + MARKER.substr(0, 5) + rescatFiller(100) + MARKER + freshHeader(3);
  const searchResult late = search(partial);
  ASSERT_TRUE(late.marker.found_rescatMarker);
  EXPECT_EQ(late.marker.records_rescatMarker, END + 100 + 32);
  const searchResult cut = search(rescatFiller(END - 20) + MARKER + std::string(15, '\1'));
  EXPECT_FALSE(cut.marker.found_rescatMarker);
  EXPECT_EQ(cut.out.rfind("Error: marker not found in ", 0), 0u) << cut.out;
}

// A read that fails past the first chunk ends the search like the end of
// the file, and a marker behind it is not found.
TEST(MarkerTest, AFailedLaterReadEndsTheSearch) {
  hostSeam seam;
  seam.faults_hostSeam = {hostSeamFault(hostCall::fileRead, 3)};
  const searchResult result = search(
      rescatFiller(RESCAT_SEARCH_FIRST + RESCAT_SEARCH_CHUNK) + MARKER + freshHeader(1), seam);
  EXPECT_FALSE(result.marker.found_rescatMarker);
  EXPECT_EQ(result.marker.numFiles_rescatMarker, 0u);
}

// Against a plain search, on files of several large chunks full of marker
// fragments.
TEST(MarkerTest, TheSearchAgreesWithAPlainSearchOnLargeFiles) {
  std::mt19937 random(2048);
  const std::vector<std::string> pieces = {MARKER,
                                           MARKER.substr(0, 1),
                                           MARKER.substr(0, 15),
                                           decoys(RESCAT_SEARCH_CHUNK / 3),
                                           freshHeader(2),
                                           rescatFiller(RESCAT_SEARCH_CHUNK - 7),
                                           rescatFiller(13),
                                           "\xDD"};
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    for (unsigned n = random() % 10; n > 0; --n) {
      bytes += pieces[random() % pieces.size()];
    }
    const std::size_t first = rescatArrayAt(bytes);
    const bool expected = first != std::string::npos;
    const searchResult result = search(bytes);
    ASSERT_EQ(result.marker.found_rescatMarker, expected) << "round " << round;
    if (expected) {
      ASSERT_EQ(result.marker.records_rescatMarker, first + 32) << "round " << round;
    }
  }
}

}  // namespace
