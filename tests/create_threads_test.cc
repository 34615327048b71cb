// The create phase measures a large tree's files on several threads: the
// same source, warnings and failures as one thread gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "kit/faults.h"
#include "kit/library_bytes.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"

namespace {

// Runs the same create command in-process over one tree with 1, 2, 4 and 15 processors, once
// cleanly and once per planned fault. The first run of each case is the baseline that the other
// three must match in status and in both output streams.
TEST(CreateThreadsTest, EveryProcessorCountWritesTheSameSourceAndFailure) {
  const rescatTempDir dir;
  rescatProductHome(dir.path / "home");
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/f%03d.msb", i);
    // Sizes differ for each of the 300 files and stay below 500: i = 0 gives 0, i = 71 gives 497,
    // i = 72 wraps to 4.
    dir.write(name, rescatFiller(static_cast<std::size_t>(i * 7 % 500), i));
  }
  rescatScopedEnv env{{"ZENTRA_HOME", (dir.path / "home").string()}, {"ZEN_TZFILE", std::nullopt}};
  const std::vector<std::string> args = {"rescat", "-c", (dir.path / "d/").string(), ".msb"};
  struct runCase {
    const char* name;
    std::vector<hostFault> faults;
  };
  // The walk opens no file: every open is a measure, and failing all of
  // them fails the first file's on any count.
  hostFault everyOpen = rescatPlannedFailure(hostCall::fileOpen, 1, "open");
  // Zero here means no limit: the fault hits each open from the first on, so which file fails
  // doesn't depend on thread timing.
  everyOpen.times_hostFault = 0;
  hostFault everySeek = rescatPlannedFailure(hostCall::fileSeek, 1, "lseek");
  everySeek.times_hostFault = 0;
  hostFault someTells = rescatPlannedFailure(hostCall::fileTell, 1, "lseek");
  someTells.times_hostFault = 0;
  const std::vector<runCase> cases = {
      {"a clean run", {}},
      {"no file opens", {everyOpen}},
      {"no end can be found", {everySeek}},
      {"no position can be had", {someTells}},
  };
  for (const runCase& c : cases) {
    std::optional<rescatRunResult> one;
    for (int processors : {1, 2, 4, 15}) {
      SCOPED_TRACE(std::string(c.name) + ", processors " + std::to_string(processors));
      // A new seam per run, so no fault state carries over from the previous processor count.
      hostSeam seam;
      seam.processors_hostSeam = processors;
      seam.faults_hostSeam = c.faults;
      const rescatRunResult run = rescatRunInProcess(args, seam);
      EXPECT_EQ(run.left, 0);
      // The list starts with 1, so the single-processor run becomes the baseline.
      if (!one) {
        one = run;
        continue;
      }
      EXPECT_EQ(run.status, one->status);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole outputs.
      EXPECT_TRUE(run.out == one->out) << "standard output differs";
      EXPECT_TRUE(run.err == one->err) << "standard error differs";
    }
    // Matching runs could still all be wrong alike, so the baseline itself is checked too.
    if (c.faults.empty()) {
      EXPECT_EQ(one->status, 0) << one->err;
    } else {
      EXPECT_NE(one->out + one->err, "");
    }
  }
}

}  // namespace
