// The store's progress lines reach standard output as each file is stored,
// so that a build log followed while the build runs shows where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/host_seam.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// How much of standard output has reached the system: the size of the file
// that the in-process run's capture sends it to.
std::uintmax_t outputReached() {
  std::error_code ignored;
  return fs::file_size("/proc/self/fd/1", ignored);
}

TEST(StoreProgressTest, EachFilesLineIsOutBeforeTheNextFileIsOpened) {
  if (!fs::exists("/proc/self/fd/1")) {
    GTEST_SKIP() << "no /proc/self/fd on this system";
  }
  const rescatTempDir dir;
  const std::string d = (dir.path / "d").string();
  std::vector<rescatImageFile> files;
  for (const char* name : {"a.msb", "b.msb", "c.msb"}) {
    files.push_back({d + "/" + name, std::string("contents of ") + name});
    dir.write(std::string("d/") + name, files.back().bytes);
  }
  const fs::path library =
      dir.write("lib.so", rescatLibraryBytes(rescatShapeFor(files), "head", "tail", '\0'));
  const std::string list = d + "/*.msb";

  // The store opens the library, then each data file in name order: at the
  // open of file k + 1, the lines of files 1 to k must be out.
  std::vector<std::uintmax_t> reached;
  hostSeam seam;
  seam.watch_hostSeam = [&](hostCall call, int) {
    if (call == hostCall::fileOpen) {
      reached.push_back(outputReached());
    }
  };
  const rescatRunResult run = rescatRunInProcess({"rescat", "-s", library.string(), list}, seam);
  ASSERT_EQ(run.status, 0) << run.out;

  ASSERT_EQ(reached.size(), 4u);
  std::vector<std::uintmax_t> lineEnds;
  for (std::size_t at = 0; (at = run.out.find('\n', at)) != std::string::npos; ++at) {
    lineEnds.push_back(at + 1);
  }
  ASSERT_GE(lineEnds.size(), 3u);
  EXPECT_EQ(reached[0], 0u);  // the library
  EXPECT_EQ(reached[1], 0u);  // the first file: nothing stored yet
  EXPECT_EQ(reached[2], lineEnds[0]);
  EXPECT_EQ(reached[3], lineEnds[1]);
}

}  // namespace
