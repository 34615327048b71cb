// The store phase's large reads and writes at their edges: a data file of
// exactly one read buffer and one byte more, the space check's 2048-byte
// chunks inside one large read, and the name buffer's flush.  Each must
// behave as a copy and a check one chunk at a time would.  The marker
// search across its large chunks is in marker_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "image/marker.h"
#include "image/store.h"
#include "kit/faults.h"
#include "kit/name_catalog.h"
#include "kit/store_steps.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

constexpr std::size_t BUFFER = RESCAT_COPY_BUFFER;
constexpr std::size_t CHUNK = RESCAT_SPACE_CHUNK;

// A catalog of names for the store's steps, with the order and records
// they fill.
struct stepCatalog : rescatNameCatalog {
  explicit stepCatalog(std::vector<std::string> names)
      : rescatNameCatalog(std::move(names)), records(this->names.size()) {
    for (std::uint32_t i = 0; i < catalog->count_rescatCatalog; ++i) {
      order.push_back(i);
    }
  }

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
  const std::string before = rescatLibraryFile(rescatShapeFor(image));
  const std::string library = dir.write("lib.so", before).string();

  hostSeam seam;
  const rescatRunResult run =
      rescatRunInProcess({"rescat", "-s", library, (dir.path / "d/").string()}, seam);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string after = rescatReadFile(library);
  EXPECT_TRUE(after == rescatStoredLibrary(before, RESCAT_ARRAY_AT, image))
      << "the library differs from the layout";
  // Names, version, records, one write per read that gave bytes: a 1, b 2,
  // c 1, d 2, e 0, f 2 (the copy takes f's first chunk, the last whole one
  // in front of the array's end, and its last byte is read and written
  // after it), and the zeros that pad b, c and f to 8 bytes.
  EXPECT_EQ(rescatCalls(seam, hostCall::fileWrite), 3 + 8 + 3);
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
    stepCatalog files({path});
    files.catalog->size_rescatCatalog[0] = static_cast<std::uint32_t>(c.size);
    const std::uint64_t dataStart = rescatRoundUp8(16 + path.size() + 1);
    const std::uint64_t start = RESCAT_SRC_OFF + dataStart;
    const auto arrSize = static_cast<std::uint32_t>((start + c.room) / 4);
    ASSERT_EQ((start + c.room) % 4, 0u);
    const std::string before = rescatLibraryFile({hostLibVersion(), 1, arrSize});
    const std::string library = dir.write("lib.so", before).string();
    const chunkedCopy expected = copyByChunks(start, c.size, 4 * std::uint64_t{arrSize});
    ASSERT_NE(expected.need, 0u);

    hostSeam early;
    const rescatStepResult checked = rescatRunStep(early, [&] {
      rescatMarker marker;
      marker.numFiles_rescatMarker = 1;
      marker.arrSize_rescatMarker = arrSize;
      return rescatCheckFitStep(marker, files.catalog, files.order);
    });
    hostSeam seam;
    const rescatStepResult copied = rescatRunStep(seam, [&] {
      rescatMarker marker;
      if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
        return status;
      }
      return rescatStoreDataStep(marker, dataStart, files.catalog, files.order, files.records);
    });
    EXPECT_EQ(copied.status, 1);
    EXPECT_EQ(copied.out, rescatSpaceMessage(arrSize, expected.need));
    // The message again, then the hint with the file and the room it had.
    const std::string room = "the array has room for " + std::to_string(c.room) + " bytes of it";
    EXPECT_TRUE(copied.err.starts_with(copied.out + "rescat: hint: " + path + " has "));
    EXPECT_NE(copied.err.find(room + "\n"), std::string::npos) << copied.err;
    EXPECT_EQ(checked.out, copied.out) << "the early check and the copy disagree";
    EXPECT_EQ(checked.err,
              checked.out + "rescat: hint: " + path + " has " + std::to_string(c.size) +
                  " bytes, but " + room +
                  "; it is the first file in the image's order that finds no room, which need "
                  "not be the file that grew\n"
                  "rescat: hint: the files differ from those `rescat -c` "
                  "sized the array for: run `rescat -c` again and rebuild the library, then "
                  "`rescat -s`\n");
    std::string after = before;
    after.replace(RESCAT_ARRAY_AT + start, expected.written, data.substr(0, expected.written));
    EXPECT_TRUE(rescatReadFile(library) == after) << "written: not " << expected.written;
  }
}

// A read or a write that fails inside a large file gives the message a
// chunk's would, and what was written before it stays.
TEST(StoreIoTest, AFailedReadOrWriteOfALargeFileIsReported) {
  const rescatTempDir dir;
  const std::string data = rescatFiller(2 * BUFFER + 5, 9);
  const std::string path = dir.write("big.msb", data).string();
  stepCatalog files({path});
  const std::uint64_t dataStart = rescatRoundUp8(16 + path.size() + 1);
  const std::uint64_t start = RESCAT_SRC_OFF + dataStart;
  const std::string before = rescatLibraryFile(
      {hostLibVersion(), 1, static_cast<std::uint32_t>((start + rescatRoundUp8(data.size())) / 4)});
  const std::string library = dir.write("lib.so", before).string();
  struct ioCase {
    const char* name;
    hostFault fault;
    std::string message;
    std::uint64_t written;  // bytes of data in the library afterwards
  };
  // One read finds the marker and two more read the library behind its
  // array, then the file takes three; one write per read.  And a space
  // refusal's fitting chunks are one write of their own.
  const std::vector<ioCase> cases = {
      {"the second read", rescatPlannedFailure(hostCall::fileRead, 5, "io"),
       "Error: Cannot read file " + path + "\n", BUFFER},
      {"the last read", rescatPlannedFailure(hostCall::fileRead, 6, "io"),
       "Error: Cannot read file " + path + "\n", 2 * BUFFER},
      {"the second write", rescatPlannedFailure(hostCall::fileWrite, 2, "io"),
       "Error: Cannot write " + path + " in the target file\n", BUFFER},
  };
  for (const ioCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("lib.so", before);
    hostSeam seam;
    seam.faults_hostSeam = {c.fault};
    const rescatStepResult result = rescatRunStep(seam, [&] {
      rescatMarker marker;
      if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
        return status;
      }
      return rescatStoreDataStep(marker, dataStart, files.catalog, files.order, files.records);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message + rescatRecordLines(c.fault.error_hostFault));
    std::string after = before;
    after.replace(RESCAT_ARRAY_AT + start, c.written, data.substr(0, c.written));
    EXPECT_TRUE(rescatReadFile(library) == after);
  }

  // The chunks that fit in front of a refused one, written in one write
  // that fails: the write's message, not the space message.
  const auto shortSize = static_cast<std::uint32_t>((start + 3 * CHUNK) / 4);
  dir.write("lib.so", rescatLibraryFile({hostLibVersion(), 1, shortSize}));
  hostSeam seam;
  seam.faults_hostSeam = {rescatPlannedFailure(hostCall::fileWrite, 1, "io")};
  const rescatStepResult result = rescatRunStep(seam, [&] {
    rescatMarker marker;
    if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
      return status;
    }
    return rescatStoreDataStep(marker, dataStart, files.catalog, files.order, files.records);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error: Cannot write " + path + " in the target file\n" +
                            rescatRecordLines(seam.faults_hostSeam[0].error_hostFault));
  EXPECT_EQ(result.err, "");
}

// The copy's three routes: the test seam's reads and writes (the default
// under a seam), the system's own copy as the tool makes it, and the
// platform's read and write that a copy the system refuses takes.
struct copyRoute {
  const char* name;
  hostCopyRoute route;
};
const std::vector<copyRoute> COPY_ROUTES = {
    {"the seam's reads and writes", hostCopyRoute::services},
    {"the system's copy", hostCopyRoute::system},
    {"read and write", hostCopyRoute::systemByReading}};

// Every route stores the same bytes and prints the same lines.  Only the
// seam's route shows the copy's reads and writes; the others leave the
// store's own: the names, version and records, the padding of b, c and f,
// and f's last byte, which lies in the last chunk of the array, the one the
// copy leaves to a read.
TEST(StoreIoTest, EveryCopyRouteStoresTheSameBytes) {
  const rescatTempDir dir;
  std::vector<rescatImageFile> image = {
      {"d/a.msb", rescatFiller(BUFFER, 3)},         {"d/b.msb", rescatFiller(BUFFER + 1, 4)},
      {"d/c.msb", rescatFiller(3 * BUFFER - 1, 5)}, {"d/e.msb", ""},
      {"d/f.msb", rescatFiller(CHUNK + 1, 7)},
  };
  for (rescatImageFile& file : image) {
    dir.write(file.name, file.bytes);
    file.name = (dir.path / file.name).string();
  }
  const std::string before = rescatLibraryFile(rescatShapeFor(image));
  const std::string library = dir.write("lib.so", before).string();
  const std::string stored = rescatStoredLibrary(before, RESCAT_ARRAY_AT, image);
  struct routeCase {
    copyRoute route;
    int writes;
  };
  const std::vector<routeCase> cases = {{COPY_ROUTES[0], 3 + 1 + 2 + 3 + 0 + 2 + 3},
                                        {COPY_ROUTES[1], 3 + 1 + 3},
                                        {COPY_ROUTES[2], 3 + 1 + 3}};
  std::string firstOut;
  for (const routeCase& c : cases) {
    SCOPED_TRACE(c.route.name);
    dir.write("lib.so", before);
    hostSeam seam;
    seam.copy_hostSeam = c.route.route;
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", library, (dir.path / "d/").string()}, seam);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(rescatReadFile(library) == stored) << "the library differs from the layout";
    EXPECT_EQ(rescatCalls(seam, hostCall::fileCopy), 5);
    EXPECT_EQ(rescatCalls(seam, hostCall::fileWrite), c.writes);
    if (firstOut.empty()) {
      firstOut = run.out;
    }
    EXPECT_EQ(run.out, firstOut);
  }
}

// A file that grows after the walk and the early check, as it is opened for
// its copy, is refused at its first chunk that no longer fits on every
// route: the grown bytes in front of it are stored, nothing after them, and
// the need is the chunk's.
TEST(StoreIoTest, AFileThatGrowsDuringTheCopyIsRefusedAtTheSameChunk) {
  struct growthCase {
    const char* name;
    std::size_t size;    // when the walk sees it
    std::size_t growth;  // bytes appended when its copy starts
  };
  const std::vector<growthCase> cases = {
      {"one byte more than a whole chunk", CHUNK, 1},
      {"one byte past a large file's room", 3 * BUFFER + 100, 5},
      {"a chunk past a large file's room", 3 * BUFFER + 100, CHUNK},
      {"a buffer and more past it", 3 * BUFFER + 100, BUFFER + 7},
      {"a small file that grows large", 100, 5000},
  };
  for (const copyRoute& route : COPY_ROUTES) {
    for (const growthCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      const rescatTempDir dir;
      const std::string data = rescatFiller(c.size, 8);
      const std::string grown = data + rescatFiller(c.growth, 9);
      const std::string path = dir.write("d/g.msb", data).string();
      const std::vector<rescatImageFile> image = {{path, data}};
      const rescatLibraryShape shape = rescatShapeFor(image);
      const std::string before = rescatLibraryFile(shape);
      const std::string library = dir.write("lib.so", before).string();
      const std::uint64_t start = RESCAT_SRC_OFF + rescatPlacesOf(image).data[0];
      const chunkedCopy expected =
          copyByChunks(start, grown.size(), 4 * std::uint64_t{shape.arrSize});
      ASSERT_NE(expected.need, 0u);

      hostSeam seam;
      seam.copy_hostSeam = route.route;
      // The library is opened first, then the data file.
      seam.watch_hostSeam = [&](hostCall call, int n) {
        if (call == hostCall::fileOpen && n == 2) {
          rescatWriteFile(path, grown);
        }
      };
      const rescatRunResult run =
          rescatRunInProcess({"rescat", "-s", library, (dir.path / "d/").string()}, seam);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, rescatSpaceMessage(shape.arrSize, expected.need));
      const std::string after = rescatReadFile(library);
      std::string dataPart = before.substr(RESCAT_ARRAY_AT + start);
      dataPart.replace(0, expected.written, grown.substr(0, expected.written));
      EXPECT_TRUE(after.substr(RESCAT_ARRAY_AT + start) == dataPart)
          << "written: not " << expected.written;
    }
  }
}

// A copy that stops midway, on the system's copy and on read and write:
// the message of the side that failed, with the record's lines, and what
// was copied before the failure stays.
TEST(StoreIoTest, ACopyThatFailsMidwayIsReportedAndKeepsWhatItCopied) {
  const rescatTempDir dir;
  const std::string data = rescatFiller(3 * BUFFER + 5, 10);
  const std::string path = dir.write("big.msb", data).string();
  stepCatalog files({path});
  const std::uint64_t dataStart = rescatRoundUp8(16 + path.size() + 1);
  const std::uint64_t start = RESCAT_SRC_OFF + dataStart;
  const std::string before = rescatLibraryFile(
      {hostLibVersion(), 1, static_cast<std::uint32_t>((start + rescatRoundUp8(data.size())) / 4)});
  const std::string library = dir.write("lib.so", before).string();
  constexpr std::uint64_t COPIED = BUFFER + 100;
  struct failureCase {
    const char* name;
    std::int64_t result;
    std::string message;
  };
  const std::vector<failureCase> cases = {
      {"a read", HOST_COPY_READ_FAILED, "Error: Cannot read file " + path + "\n"},
      {"a write", HOST_COPY_WRITE_FAILED, "Error: Cannot write " + path + " in the target file\n"},
  };
  for (const copyRoute& route : {COPY_ROUTES[1], COPY_ROUTES[2]}) {
    for (const failureCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      dir.write("lib.so", before);
      hostSeam seam;
      seam.copy_hostSeam = route.route;
      hostFault fault = rescatPlannedFailure(hostCall::fileCopy, 1, "copy");
      fault.result_hostFault = c.result;
      fault.copied_hostFault = COPIED;
      seam.faults_hostSeam = {fault};
      const rescatStepResult result = rescatRunStep(seam, [&] {
        rescatMarker marker;
        if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
          return status;
        }
        return rescatStoreDataStep(marker, dataStart, files.catalog, files.order, files.records);
      });
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, c.message + rescatPlannedLines("copy"));
      std::string after = before;
      after.replace(RESCAT_ARRAY_AT + start, COPIED, data.substr(0, COPIED));
      EXPECT_TRUE(rescatReadFile(library) == after);
    }
  }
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
    stepCatalog files(names);
    const rescatTempDir dir;
    const std::string before = rescatLibraryFile(rescatShapeFor(image));
    const std::string library = dir.write("lib.so", before).string();

    hostSeam seam;
    std::uint64_t dataStart = 0;
    const rescatStepResult result = rescatRunStep(seam, [&] {
      rescatMarker marker;
      if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
        return status;
      }
      const int status =
          rescatStoreNamesStep(marker, files.catalog, files.order, files.records, &dataStart);
      hostError err{};
      hostFileClose(marker.file_rescatMarker, &err);
      return status;
    });
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(rescatCalls(seam, hostCall::fileWrite), c.writes);
    EXPECT_EQ(dataStart, rescatRoundUp8(16 * c.count + NAME * c.count));
    std::string expected = before;
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(files.records[i].name_rescatFR, 16 * c.count + NAME * i);
      expected.replace(RESCAT_ARRAY_AT + 32 + 16 * c.count + NAME * i, NAME, nameOf(i) + '\0');
    }
    EXPECT_TRUE(rescatReadFile(library) == expected);

    if (c.writes == 2) {
      dir.write("lib.so", before);
      hostSeam failing;
      failing.faults_hostSeam = {rescatPlannedFailure(hostCall::fileWrite, 2, "io")};
      const rescatStepResult failed = rescatRunStep(failing, [&] {
        rescatMarker marker;
        if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
          return status;
        }
        std::uint64_t dataStart = 0;
        return rescatStoreNamesStep(marker, files.catalog, files.order, files.records, &dataStart);
      });
      EXPECT_EQ(failed.status, 1);
      EXPECT_EQ(failed.out, "Error: Cannot write name of " + nameOf(FULL) +
                                " in the target file\n" +
                                rescatRecordLines(failing.faults_hostSeam[0].error_hostFault));
    }
  }
}

}  // namespace
