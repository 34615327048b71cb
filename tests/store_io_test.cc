// The store phase's large reads and writes at their edges: a data file of
// exactly one read buffer and one byte more, the space check's 2048-byte
// chunks inside one large read, the name buffer's flush, and the marker
// search across its large chunks.  Each must behave as a copy, a check and a
// search one chunk at a time would.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "host/host_seam.h"
#include "image/layout.h"
#include "image/marker.h"
#include "image/store.h"
#include "support/library_file.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(333, 2);
constexpr std::size_t ARRAY_AT = 100;
constexpr char OLD = '\xAA';
constexpr std::size_t BUFFER = RESCAT_COPY_BUFFER;
constexpr std::size_t CHUNK = RESCAT_SPACE_CHUNK;

std::uint64_t align8(std::uint64_t x) {
  return (x + 7) / 8 * 8;
}

// library after storing files (in image order), written the layout's way.
std::string stored(std::string library, const std::vector<rescatImageFile>& files) {
  const std::size_t srcOff = ARRAY_AT + 32;
  library.replace(ARRAY_AT + 20, 4, rescatWordBytes(hostLibVersion()));
  std::uint64_t nameAt = 16 * files.size();
  std::uint64_t dataAt = nameAt;
  for (const rescatImageFile& file : files) {
    dataAt += file.name.size() + 1;
  }
  dataAt = align8(dataAt);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const rescatImageFile& file = files[i];
    library.replace(srcOff + 16 * i, 16,
                    rescatWordBytes(static_cast<std::uint32_t>(dataAt)) +
                        rescatWordBytes(static_cast<std::uint32_t>(nameAt)) +
                        rescatWordBytes(static_cast<std::uint32_t>(file.bytes.size())) +
                        rescatWordBytes(0));
    library.replace(srcOff + nameAt, file.name.size() + 1, file.name + '\0');
    library.replace(srcOff + dataAt, file.bytes.size(), file.bytes);
    nameAt += file.name.size() + 1;
    dataAt += align8(file.bytes.size());
  }
  return library;
}

hostFault planned(hostCall call, int nth) {
  hostFault fault = hostSeamFault(call, nth);
  fault.error_hostFault = rescatPlannedError("io");
  return fault;
}

// A step of the phase run directly under seam: its output and exit status.
struct stepResult {
  int status = 0;
  std::string out;
  std::string err;
};
stepResult runStep(hostSeam& seam, const std::function<void()>& step) {
  stepResult result;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    hostSeamScope scope(seam);
    try {
      step();
    } catch (const hostExitRequest& exit) {
      result.status = exit.status_hostExitRequest;
    }
  }
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

// A catalog of names (which need not exist), freed with the test.
struct fakeCatalog {
  explicit fakeCatalog(std::vector<std::string> names) : names(std::move(names)) {
    catalog = static_cast<rescatCatalog*>(std::calloc(1, sizeof(rescatCatalog)));
    for (std::size_t i = 0; i < this->names.size(); ++i) {
      catalog->name_rescatCatalog[i] = this->names[i].data();
      order.push_back(static_cast<std::uint32_t>(i));
    }
    catalog->count_rescatCatalog = static_cast<std::uint32_t>(this->names.size());
    records.resize(this->names.size());
  }
  ~fakeCatalog() { std::free(catalog); }
  fakeCatalog(const fakeCatalog&) = delete;
  fakeCatalog& operator=(const fakeCatalog&) = delete;

  std::vector<std::string> names;
  rescatCatalog* catalog;
  std::vector<std::uint32_t> order;
  std::vector<rescatFR> records;
};

// Files around the read buffer's size, stored by the built program: every
// byte lands where the layout says, and each read of a full buffer takes
// one write.
TEST(StoreIoTest, FilesAroundTheReadBufferAreCopiedWhole) {
  const rescatTempDir dir;
  const std::vector<rescatImageFile> files = {
      {"d/a.msb", rescatFiller(BUFFER, 3)},
      {"d/b.msb", rescatFiller(BUFFER + 1, 4)},
      {"d/c.msb", rescatFiller(BUFFER - 1, 5)},
      {"d/d.msb", rescatFiller(2 * BUFFER, 6)},
      {"d/e.msb", ""},
      {"d/f.msb", rescatFiller(CHUNK + 1, 7)},
  };
  std::vector<rescatImageFile> image = files;
  for (rescatImageFile& file : image) {
    dir.write(file.name, file.bytes);
    file.name = (dir.path / file.name).string();
  }
  const std::string before = rescatLibraryBytes(rescatShapeFor(image), HEAD, TAIL, OLD);
  const std::string library = dir.write("lib.so", before).string();

  hostSeam seam;
  const rescatRunResult run =
      rescatRunInProcess({"rescat", "-s", library, (dir.path / "d/").string()}, seam);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string after = rescatReadFile(library);
  EXPECT_TRUE(after == stored(before, image)) << "the library differs from the layout";
  // Names, version, records, and one write per read that gave bytes:
  // a 1, b 2, c 1, d 2, e 0, f 1.
  EXPECT_EQ(seam.calls_hostSeam[static_cast<int>(hostCall::fileWrite)], 3 + 7);
}

// What a copy one chunk at a time would do with a file of size bytes whose
// data starts at start (from the marker) in an array of capacity bytes:
// the bytes it writes before it refuses a chunk, and the need it reports
// (0 when everything fits).
struct chunkedCopy {
  std::uint64_t written;
  std::uint64_t need;
};
chunkedCopy copyByChunks(std::uint64_t start, std::uint64_t size, std::uint64_t capacity) {
  for (std::uint64_t done = 0; done < size; done += CHUNK) {
    const std::uint64_t end = std::min(done + CHUNK, size);
    if (start + end > capacity) {
      return {done, start + end};
    }
  }
  return {size, 0};
}

// The space check inside large reads: the chunks in front of the first that
// does not fit are written, nothing after them, and the need is the one the
// early check reports for the same sizes.
TEST(StoreIoTest, TheSpaceCheckRefusesTheSameChunkInsideALargeRead) {
  struct spaceCase {
    const char* name;
    std::uint64_t size;  // the file's
    std::uint64_t room;  // the array's bytes behind the file's start
  };
  const std::vector<spaceCase> cases = {
      {"no room at all", 3 * BUFFER, 0},
      {"five chunks exactly", 3 * BUFFER, 5 * CHUNK},
      {"five chunks and a little", 3 * BUFFER, 5 * CHUNK + 4},
      {"just short of one buffer", 3 * BUFFER, BUFFER - 4},
      {"one buffer exactly", 3 * BUFFER, BUFFER},
      {"a short last chunk in the second read", BUFFER + 3000, BUFFER + 2996},
      {"a short last chunk that alone misses", BUFFER + 3000, BUFFER + 2048},
  };
  for (const spaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatTempDir dir;
    const std::string data = rescatFiller(c.size, 8);
    const std::string path = dir.write("grown.msb", data).string();
    fakeCatalog files({path});
    files.catalog->size_rescatCatalog[0] = static_cast<std::uint32_t>(c.size);
    const std::uint64_t dataStart = align8(16 + path.size() + 1);
    const std::uint64_t start = RESCAT_SRC_OFF + dataStart;
    const auto arrSize = static_cast<std::uint32_t>((start + c.room) / 4);
    ASSERT_EQ((start + c.room) % 4, 0u);
    const std::string before = rescatLibraryBytes({hostLibVersion(), 1, arrSize}, HEAD, TAIL, OLD);
    const std::string library = dir.write("lib.so", before).string();
    const chunkedCopy expected = copyByChunks(start, c.size, 4 * std::uint64_t{arrSize});
    ASSERT_NE(expected.need, 0u);

    hostSeam early;
    const stepResult checked = runStep(early, [&] {
      rescatMarker marker;
      marker.numFiles_rescatMarker = 1;
      marker.arrSize_rescatMarker = arrSize;
      rescatCheckFit(marker, files.catalog, files.order);
    });
    hostSeam seam;
    const stepResult copied = runStep(seam, [&] {
      const rescatMarker marker = rescatFindMarker(library.c_str());
      rescatStoreData(marker, dataStart, files.catalog, files.order, files.records);
    });
    EXPECT_EQ(copied.status, 1);
    EXPECT_EQ(copied.out, rescatSpaceMessage(arrSize, expected.need));
    EXPECT_EQ(copied.err, copied.out);
    EXPECT_EQ(checked.out, copied.out) << "the early check and the copy disagree";
    std::string after = before;
    after.replace(ARRAY_AT + 20, 4, rescatWordBytes(hostLibVersion()));
    after.replace(ARRAY_AT + start, expected.written, data.substr(0, expected.written));
    EXPECT_TRUE(rescatReadFile(library) == after) << "written: not " << expected.written;
  }
}

// A read or a write that fails inside a large file gives the message a
// chunk's would, and what was written before it stays.
TEST(StoreIoTest, AFailedReadOrWriteOfALargeFileIsReported) {
  const rescatTempDir dir;
  const std::string data = rescatFiller(2 * BUFFER + 5, 9);
  const std::string path = dir.write("big.msb", data).string();
  fakeCatalog files({path});
  const std::uint64_t dataStart = align8(16 + path.size() + 1);
  const std::uint64_t start = RESCAT_SRC_OFF + dataStart;
  const std::string before = rescatLibraryBytes(
      {hostLibVersion(), 1, static_cast<std::uint32_t>((start + align8(data.size())) / 4)}, HEAD,
      TAIL, OLD);
  const std::string library = dir.write("lib.so", before).string();
  struct ioCase {
    const char* name;
    hostFault fault;
    std::string message;
    std::uint64_t written;  // bytes of data in the library afterwards
  };
  // One read finds the marker, then the file takes three; one write is the
  // version, then one per read.  And a space refusal's fitting chunks are
  // one write of their own.
  const std::vector<ioCase> cases = {
      {"the second read", planned(hostCall::fileRead, 3), "Error: Cannot read file " + path + "\n",
       BUFFER},
      {"the last read", planned(hostCall::fileRead, 4), "Error: Cannot read file " + path + "\n",
       2 * BUFFER},
      {"the second write", planned(hostCall::fileWrite, 3),
       "Error: Cannot write " + path + " in the target file\n", BUFFER},
  };
  for (const ioCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("lib.so", before);
    hostSeam seam;
    seam.faults_hostSeam = {c.fault};
    const stepResult result = runStep(seam, [&] {
      const rescatMarker marker = rescatFindMarker(library.c_str());
      rescatStoreData(marker, dataStart, files.catalog, files.order, files.records);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message + rescatRecordLines(c.fault.error_hostFault));
    std::string after = before;
    after.replace(ARRAY_AT + 20, 4, rescatWordBytes(hostLibVersion()));
    after.replace(ARRAY_AT + start, c.written, data.substr(0, c.written));
    EXPECT_TRUE(rescatReadFile(library) == after);
  }

  // The chunks that fit in front of a refused one, written in one write
  // that fails: the write's message, not the space message.
  const auto shortSize = static_cast<std::uint32_t>((start + 3 * CHUNK) / 4);
  dir.write("lib.so", rescatLibraryBytes({hostLibVersion(), 1, shortSize}, HEAD, TAIL, OLD));
  hostSeam seam;
  seam.faults_hostSeam = {planned(hostCall::fileWrite, 2)};
  const stepResult result = runStep(seam, [&] {
    const rescatMarker marker = rescatFindMarker(library.c_str());
    rescatStoreData(marker, dataStart, files.catalog, files.order, files.records);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error: Cannot write " + path + " in the target file\n" +
                            rescatRecordLines(seam.faults_hostSeam[0].error_hostFault));
  EXPECT_EQ(result.err, "");
}

// The names go out a full buffer at a time: names that fill it exactly take
// one write, one name more starts a second, and a failed second write names
// that name, the first it held.
TEST(StoreIoTest, TheNamesFlushAWholeBufferAndAFailureNamesItsFirst) {
  constexpr std::size_t NAME = 32;  // bytes with the NUL: the buffer holds a whole number
  static_assert(RESCAT_NAME_BUFFER % NAME == 0);
  constexpr std::size_t FULL = RESCAT_NAME_BUFFER / NAME;
  auto nameOf = [](std::size_t i) {
    std::string name = "n" + std::to_string(i);
    return name + std::string(NAME - 1 - name.size(), '_');
  };
  struct nameCase {
    const char* name;
    std::size_t count;
    int writes;
  };
  const std::vector<nameCase> cases = {
      {"one buffer exactly", FULL, 1},
      {"one name more", FULL + 1, 2},
      {"one name fewer", FULL - 1, 1},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    std::vector<rescatImageFile> image;
    for (std::size_t i = 0; i < c.count; ++i) {
      names.push_back(nameOf(i));
      image.push_back({nameOf(i), ""});
    }
    fakeCatalog files(names);
    const rescatTempDir dir;
    const std::string before = rescatLibraryBytes(rescatShapeFor(image), HEAD, TAIL, OLD);
    const std::string library = dir.write("lib.so", before).string();

    hostSeam seam;
    std::uint64_t dataStart = 0;
    const stepResult result = runStep(seam, [&] {
      const rescatMarker marker = rescatFindMarker(library.c_str());
      dataStart = rescatStoreNames(marker, files.catalog, files.order, files.records);
      hostError err{};
      hostFileClose(marker.file_rescatMarker, &err);
    });
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(seam.calls_hostSeam[static_cast<int>(hostCall::fileWrite)], c.writes);
    EXPECT_EQ(dataStart, align8(16 * c.count + NAME * c.count));
    std::string expected = before;
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(files.records[i].name_rescatFR, 16 * c.count + NAME * i);
      expected.replace(ARRAY_AT + 32 + 16 * c.count + NAME * i, NAME, nameOf(i) + '\0');
    }
    EXPECT_TRUE(rescatReadFile(library) == expected);

    if (c.writes == 2) {
      dir.write("lib.so", before);
      hostSeam failing;
      failing.faults_hostSeam = {planned(hostCall::fileWrite, 2)};
      const stepResult failed = runStep(failing, [&] {
        const rescatMarker marker = rescatFindMarker(library.c_str());
        rescatStoreNames(marker, files.catalog, files.order, files.records);
      });
      EXPECT_EQ(failed.status, 1);
      EXPECT_EQ(failed.out, "Error: Cannot write name of " + nameOf(FULL) +
                                " in the target file\n" +
                                rescatRecordLines(failing.faults_hostSeam[0].error_hostFault));
    }
  }
}

// --- The marker search across its large chunks ----------------------------

const std::string MARKER = rescatMarkerBytes();

std::string header(std::uint32_t numFiles) {
  return rescatWordBytes(hostLibVersion()) + rescatWordBytes(0) + rescatWordBytes(numFiles) +
         rescatWordBytes(99);
}

struct searched {
  rescatMarker marker;
  std::string out;
};
searched searchBytes(const std::string& bytes, hostSeam& seam) {
  const rescatTempDir dir;
  const std::string path = dir.write("lib.so", bytes).string();
  searched result;
  result.out = runStep(seam, [&] {
                 result.marker = rescatFindMarker(path.c_str());
                 if (result.marker.file_rescatMarker != nullptr) {
                   hostError err{};
                   hostFileClose(result.marker.file_rescatMarker, &err);
                 }
               }).out;
  return result;
}
searched searchBytes(const std::string& bytes) {
  hostSeam seam;
  return searchBytes(bytes, seam);
}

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

TEST(StoreIoTest, TheSearchFindsTheMarkerWhereverTheLargeChunksCutIt) {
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
      const searched result = searchBytes(front + MARKER + header(7) + rescatFiller(40));
      ASSERT_TRUE(result.marker.found_rescatMarker) << (dense ? "among decoys" : "");
      EXPECT_EQ(result.marker.records_rescatMarker, c.at + 32);
      EXPECT_EQ(result.marker.numFiles_rescatMarker, 7u);
      EXPECT_EQ(result.out, "");
    }
  }

  // A partial marker across a read's end, then the real one; and a marker
  // whose header the file cuts short across a read's end.
  const std::string partial =
      rescatFiller(END - 5) + MARKER.substr(0, 5) + rescatFiller(100) + MARKER + header(3);
  const searched late = searchBytes(partial);
  ASSERT_TRUE(late.marker.found_rescatMarker);
  EXPECT_EQ(late.marker.records_rescatMarker, END + 100 + 32);
  const searched cut = searchBytes(rescatFiller(END - 20) + MARKER + std::string(15, '\1'));
  EXPECT_FALSE(cut.marker.found_rescatMarker);
  EXPECT_EQ(cut.out.rfind("Error: marker not found in ", 0), 0u) << cut.out;
}

// A read that fails past the first chunk ends the search like the end of
// the file, and a marker behind it is not found.
TEST(StoreIoTest, AFailedLaterReadEndsTheSearch) {
  hostSeam seam;
  seam.faults_hostSeam = {hostSeamFault(hostCall::fileRead, 3)};
  const searched result = searchBytes(
      rescatFiller(RESCAT_SEARCH_FIRST + RESCAT_SEARCH_CHUNK) + MARKER + header(1), seam);
  EXPECT_FALSE(result.marker.found_rescatMarker);
  EXPECT_EQ(result.marker.numFiles_rescatMarker, 0u);
}

// Against a plain search, on files of several large chunks full of marker
// fragments.
TEST(StoreIoTest, TheSearchAgreesWithAPlainSearchOnLargeFiles) {
  std::mt19937 random(2048);
  const std::vector<std::string> pieces = {MARKER,
                                           MARKER.substr(0, 1),
                                           MARKER.substr(0, 15),
                                           decoys(RESCAT_SEARCH_CHUNK / 3),
                                           header(2),
                                           rescatFiller(RESCAT_SEARCH_CHUNK - 7),
                                           rescatFiller(13),
                                           "\xDD"};
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    for (unsigned n = random() % 10; n > 0; --n) {
      bytes += pieces[random() % pieces.size()];
    }
    const std::size_t first = bytes.find(MARKER);
    const bool expected = first != std::string::npos && first + 32 <= bytes.size();
    const searched result = searchBytes(bytes);
    ASSERT_EQ(result.marker.found_rescatMarker, expected) << "round " << round;
    if (expected) {
      ASSERT_EQ(result.marker.records_rescatMarker, first + 32) << "round " << round;
    }
  }
}

}  // namespace
