// A store stopped after any of its writes, as a killed build stops it: the
// library must not pass for a stored one.  The store version equals the
// create version exactly when the last store ran to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/reader.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

// What the run is stopped by: nothing of the tool runs after it, as after a
// kill; the seam only closes the files, as the system would.
struct rescatKilled {};

constexpr std::size_t HEAD = 64;  // bytes in front of the array

// The state of the image in library, as rescat-inspect reads it.
const char* stateOf(const std::filesystem::path& library) {
  static rescatImage image;  // large: the reader's window and records
  if (rescatOpenImage(library.string().c_str(), &image) != RESCAT_IMAGE_OPEN) {
    return "no array";
  }
  rescatCloseImage(&image);
  return rescatStateText(image.state_rescatImage);
}

constexpr const char* NEVER_STORED = "generated, never stored";
constexpr const char* INCOMPLETE = "incomplete store";
constexpr const char* STORED = "stored";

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
    // The run's capture of its streams ends as the kill unwinds it.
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
  ASSERT_STREQ(stateOf(dir.path / "lib.so"), STORED);
  ASSERT_GT(writes, 3);

  for (int stop = 1; stop <= writes; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop));
    // A first store: nothing written yet reads as never stored.
    dir.write("lib.so", fresh);
    storeStoppedAt(dir, list, stop);
    EXPECT_STREQ(stateOf(dir.path / "lib.so"), stop == 1 ? NEVER_STORED : INCOMPLETE);

    // Over a stored library: incomplete from the first write on, which
    // clears the store version.
    dir.write("lib.so", stored);
    storeStoppedAt(dir, list, stop + 1);
    EXPECT_STREQ(stateOf(dir.path / "lib.so"), INCOMPLETE);
  }
  // Over a stored library the clean store makes one write more: the first.
  dir.write("lib.so", stored);
  EXPECT_EQ(storeStoppedAt(dir, list, 0), writes + 1);
  EXPECT_EQ(rescatReadFile(dir.path / "lib.so"), stored);
}

}  // namespace
