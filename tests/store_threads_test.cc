// The store on several threads (RESCAT_STORE_THREADS): whatever the number,
// the same library bytes and the same lines as one thread gives, and a
// failure on any thread reported as one thread reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/store_parallel.h"
#include "kit/faults.h"
#include "kit/files.h"
#include "kit/library_bytes.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Builds small trees of files on disk, stores them into a library image through the tool in this
// process, and holds the outcome for several thread counts against each other. A tree supplies the
// input files, the library before the store and the library expected after it; storeOn performs
// one run under a given count. The first test wants success with the expected bytes, the second
// changes a file in the middle of a store, and the third plans failing reads or writes through the
// seam.
constexpr std::size_t BATCH = RESCAT_BATCH_BYTES;
// "1" has to stay first: two of the tests take the first run as the reference the later counts are
// compared with.
const std::vector<const char*> THREADS = {"1", "2", "3", "8", "64"};

// A tree of files d/f<i>.msb of the given sizes, in image order.
struct tree {
  explicit tree(const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      char name[32];
      // The zero padding keeps name order equal to index order, so f00002 sorts before f00010;
      // without it f10 would come before f2.
      std::snprintf(name, sizeof name, "d/f%05zu.msb", i);
      const std::string bytes = rescatFiller(sizes[i], static_cast<int>(i % 251));
      files.push_back({dir.write(name, bytes).string(), bytes});
    }
    // The shape is taken from the files, so this has to follow the loop. The expected image is
    // then worked out from the same bytes without running the tool.
    before = rescatLibraryFile(rescatShapeFor(files));
    stored = rescatStoredLibrary(before, RESCAT_ARRAY_AT, files);
  }
  std::string library() const { return (dir.path / "lib.so").string(); }
  std::string list() const { return (dir.path / "d/").string(); }

  rescatTempDir dir;
  std::vector<rescatImageFile> files;
  std::string before;
  std::string stored;
};

rescatRunResult storeOn(const tree& t, const char* threads, hostSeam& seam) {
  // Each run starts from the unstored library again, so a result can't come from what an earlier
  // count left on disk.
  t.dir.write("lib.so", t.before);
  const rescatScopedEnv env{{"RESCAT_STORE_THREADS", threads}};
  return rescatRunInProcess({"rescat", "-s", t.library(), t.list()}, seam);
}

struct treeCase {
  const char* name;
  std::vector<std::size_t> sizes;
};

std::vector<treeCase> treeCases() {
  std::vector<treeCase> cases = {
      {"empty files", {0, 0, 0, 0, 0}},
      {"around a batch",
       {BATCH - 8, 1, BATCH - 1, BATCH, 0, BATCH + 1, 7, BATCH + 8, 8, 16, 2 * BATCH + 3, 5}},
      {"multiples of 8", {8, 16, 24, 4096, 2048, 40, 0, 64}},
      {"one huge file between small ones", {3, 9 * BATCH + 13, 0, 12}},
  };
  std::vector<std::size_t> tiny(4096);
  for (std::size_t i = 0; i < tiny.size(); ++i) {
    // Sizes cycle through 0 to 10, so empty files, sizes below 8, exactly 8 and just above it all
    // recur among the tiny files.
    tiny[i] = i % 11;
  }
  cases.push_back({"4096 tiny files", tiny});
  return cases;
}

TEST(StoreThreadsTest, EveryThreadCountStoresTheSameBytesAndLines) {
  for (const treeCase& c : treeCases()) {
    const tree t(c.sizes);
    std::string lines;
    for (const char* threads : THREADS) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      hostSeam seam;
      const rescatRunResult run = storeOn(t, threads, seam);
      ASSERT_EQ(run.status, 0) << run.out;
      // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of two
      // whole libraries.
      EXPECT_TRUE(rescatReadFile(t.library()) == t.stored) << "the library differs";
      if (lines.empty()) {
        lines = run.out;
      }
      EXPECT_EQ(run.out, lines);
      EXPECT_EQ(run.left, 0);
    }
  }
}

// What a store leaves when something happens to one file after the checks,
// as the names are written: the same on every number of threads.
struct changeCase {
  const char* name;
  std::function<void(const tree&)> change;
  int status;
};

TEST(StoreThreadsTest, AFileThatChangesAfterTheChecksEndsTheStoreAsOnOneThread) {
  std::vector<std::size_t> sizes(600);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Spreads the sizes below 3000: file 1 gets 37 bytes, file 200 gets 7400 % 3000 = 1400. The
    // cases below rely on this, as adding "abc" to file 1 makes 40, still within 37 rounded up to
    // a multiple of 8.
    sizes[i] = (i * 37) % 3000;
  }
  sizes[300] = 3 * BATCH + 5;
  const std::vector<changeCase> cases = {
      {"a small file turned into a directory",
       [](const tree& t) {
         fs::remove(t.files[451].name);
         fs::create_directory(t.files[451].name);
       },
       1},
      {"a large file removed", [](const tree& t) { fs::remove(t.files[300].name); }, 1},
      {"a small file shrunk", [](const tree& t) { rescatWriteFile(t.files[200].name, "x"); }, 0},
      {"a small file grown within its rounding",
       [](const tree& t) { rescatWriteFile(t.files[1].name, t.files[1].bytes + "abc"); }, 0},
      {"a large file shrunk",
       [](const tree& t) { rescatWriteFile(t.files[300].name, std::string(BATCH + 3, 'q')); }, 0},
      {"the last file grown past the array",
       [](const tree& t) {
         rescatWriteFile(t.files.back().name, t.files.back().bytes + std::string(5000, 'g'));
       },
       1},
  };
  for (const changeCase& c : cases) {
    const tree t(sizes);
    std::string firstOut;
    std::string firstLibrary;
    for (const char* threads : THREADS) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      for (const rescatImageFile& file : t.files) {
        // The previous run changed one of the files, and may have left a directory under its name,
        // which has to go before the file can be written again.
        fs::remove_all(file.name);
        rescatWriteFile(file.name, file.bytes);
      }
      hostSeam seam;
      bool changed = false;
      // The change is made once, at the first fileWrite the seam reports; later writes find the
      // flag set. The lambda holds references to locals of this iteration, which outlive the run.
      seam.watch_hostSeam = [&](hostCall call, int) {
        if (call == hostCall::fileWrite && !changed) {
          changed = true;
          c.change(t);
        }
      };
      const rescatRunResult run = storeOn(t, threads, seam);
      EXPECT_EQ(run.status, c.status);
      const std::string after = rescatReadFile(t.library());
      // A store keeps the library's size, whether it completes or fails. The bytes in front of the
      // array must also be untouched.
      ASSERT_EQ(after.size(), t.before.size());
      EXPECT_EQ(after.compare(0, RESCAT_ARRAY_AT, t.before, 0, RESCAT_ARRAY_AT), 0);
      if (firstOut.empty()) {
        firstOut = run.out;
        firstLibrary = after;
        continue;
      }
      EXPECT_TRUE(run.out == firstOut) << "the lines differ from one thread's";
      // Only completed stores are compared byte for byte with the first run; for a failed one the
      // array's contents are left open apart from the word checked below.
      if (c.status == 0) {
        EXPECT_TRUE(after == firstLibrary) << "a completed store differs";
      } else {
        // A failed store leaves an image that says it is incomplete.
        EXPECT_EQ(rescatWordAt(after, RESCAT_ARRAY_AT + 20), 0u);
      }
    }
  }
}

// Every read or every positioned write failing: the first batch fails
// first, so the message is the one of its first file on every count.
TEST(StoreThreadsTest, AFailedReadOrWriteOnAThreadIsReportedForItsFile) {
  const tree t({10, 20, 3 * BATCH, 30, 40});
  struct failureCase {
    hostCall call;
    std::string message;
  };
  const std::vector<failureCase> cases = {
      {hostCall::fileRead, "Error: Cannot read file " + t.files[0].name + "\n"},
      {hostCall::fileWriteAt, "Error: Cannot write " + t.files[0].name + " in the target file\n"},
  };
  // The marker search reads the library: the reads of the files come
  // after the first write.
  hostSeam clean;
  // This run plans no failure; its log serves to count the reads that come before any file of the
  // tree is read.
  ASSERT_EQ(storeOn(t, "1", clean).status, 0);
  const auto firstWrite =
      std::find(clean.log_hostSeam.begin(), clean.log_hostSeam.end(), hostCall::fileWrite);
  const auto searchReads = std::count(clean.log_hostSeam.begin(), firstWrite, hostCall::fileRead);
  for (const failureCase& c : cases) {
    for (const char* threads : {"2", "8"}) {
      SCOPED_TRACE(std::string(hostCallName(c.call)) + ", threads " + threads);
      hostSeam seam;
      // Skips the search's reads: if the log shows 4 before the first write, the planned failure
      // starts at read 5. Positioned writes need no such offset, so theirs starts at the first.
      const int nth = c.call == hostCall::fileRead ? static_cast<int>(searchReads) + 1 : 1;
      seam.faults_hostSeam = {rescatPlannedFailure(c.call, nth, "io")};
      // Zero lifts the limit on how often the fault strikes, so the calls after the nth fail too,
      // whichever thread makes them.
      seam.faults_hostSeam[0].times_hostFault = 0;
      const rescatRunResult run = storeOn(t, threads, seam);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, c.message + rescatPlannedLines("io"));
      EXPECT_EQ(rescatWordAt(rescatReadFile(t.library()), RESCAT_ARRAY_AT + 20), 0u);
    }
  }
}

}  // namespace
