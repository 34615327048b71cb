// A store stopped after any of its writes, as a killed build stops it: the
// library must not pass for a stored one.  The store version equals the
// create version exactly when the last store ran to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/layout.h"
#include "support/library_file.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

// What the run is stopped by: nothing of the tool runs after it, as after a
// kill; the seam only closes the files, as the system would.
struct rescatKilled {};

constexpr std::size_t HEAD = 64;  // bytes in front of the array

enum class imageState { neverStored, incomplete, stored, other };

// The state of the array that begins at HEAD of library: the store version
// against the create version, and whether anything was written after the
// header.
imageState stateOf(const std::string& library, std::uint32_t arrSize) {
  const std::uint32_t created = rescatWordAt(library, HEAD + 16);
  const std::uint32_t stored = rescatWordAt(library, HEAD + 20);
  if (stored == created) {
    return imageState::stored;
  }
  if (stored != 0) {
    return imageState::other;
  }
  const auto begin = library.begin() + static_cast<std::ptrdiff_t>(HEAD + RESCAT_SRC_OFF);
  const auto end = library.begin() + static_cast<std::ptrdiff_t>(HEAD + 4 * std::size_t{arrSize});
  return std::all_of(begin, end, [](char c) { return c == '\0'; }) ? imageState::neverStored
                                                                   : imageState::incomplete;
}

const char* nameOf(imageState state) {
  switch (state) {
    case imageState::neverStored:
      return "generated, never stored";
    case imageState::incomplete:
      return "incomplete store";
    case imageState::stored:
      return "stored";
    case imageState::other:
      break;
  }
  return "stored by another version";
}

// -s on lib.so in dir, stopped before its write number stopAt (0: never).
// The number of writes the run made.
int storeStoppedAt(const rescatTempDir& dir, const std::string& list, int stopAt) {
  int writes = 0;
  hostSeam seam;
  seam.watch_hostSeam = [&](hostCall call, int nth) {
    if (call == hostCall::fileWrite) {
      if (nth == stopAt) {
        throw rescatKilled{};
      }
      writes = nth;
    }
  };
  try {
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", (dir.path / "lib.so").string(), list}, seam);
    EXPECT_EQ(run.status, 0) << run.out;
  } catch (const rescatKilled&) {
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }
  return writes;
}

TEST(StoreInterruptTest, OnlyAStoreThatRanToItsEndLeavesAStoredImage) {
  const rescatTempDir dir;
  const std::string d = (dir.path / "d").string();
  std::vector<rescatImageFile> files;
  for (const char* name : {"a.msb", "b.msb", "c.msb"}) {
    files.push_back({d + "/" + name, std::string(3000, name[0])});
    dir.write(std::string("d/") + name, files.back().bytes);
  }
  const rescatLibraryShape shape = rescatShapeFor(files);
  const std::string fresh =
      rescatLibraryBytes(shape, std::string(HEAD, 'h'), std::string(32, 't'), '\0');
  const std::string list = d + "/*.msb";

  // A clean first store: how many writes it makes, and the stored image.
  dir.write("lib.so", fresh);
  const int writes = storeStoppedAt(dir, list, 0);
  const std::string stored = rescatReadFile(dir.path / "lib.so");
  ASSERT_EQ(stateOf(stored, shape.arrSize), imageState::stored);
  ASSERT_GT(writes, 3);

  for (int stop = 1; stop <= writes; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop));
    // A first store: nothing written yet reads as never stored.
    dir.write("lib.so", fresh);
    storeStoppedAt(dir, list, stop);
    const imageState first = stateOf(rescatReadFile(dir.path / "lib.so"), shape.arrSize);
    EXPECT_STREQ(nameOf(first),
                 nameOf(stop == 1 ? imageState::neverStored : imageState::incomplete));

    // Over a stored library: incomplete from the first write on, which
    // clears the store version.
    dir.write("lib.so", stored);
    storeStoppedAt(dir, list, stop + 1);
    const imageState again = stateOf(rescatReadFile(dir.path / "lib.so"), shape.arrSize);
    EXPECT_STREQ(nameOf(again), nameOf(imageState::incomplete));
  }
  // Over a stored library the clean store makes one write more: the first.
  dir.write("lib.so", stored);
  EXPECT_EQ(storeStoppedAt(dir, list, 0), writes + 1);
  EXPECT_EQ(rescatReadFile(dir.path / "lib.so"), stored);
}

}  // namespace
