// The built program as a build runs it: the bundled example and what the
// process says when its output cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

TEST(Cli, TheBundledExampleListsAsExpected) {
  const fs::path home = rescatSourceDir() / "examples/data";
  const rescatRunResult run =
      rescatRunBinary({"-d", "mesg/ nls/*.nlb zencore/zoneinfo", ".msb .nlb .dat"}, home,
                      {{"ZENTRA_HOME", home.string()}});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(rescatGolden("demo_listing.txt", run.out));
  // mesg/attic is on the skip list: said once, on standard error.
  EXPECT_EQ(run.err,
            "rescat: note: mesg/attic is passed over: rescat never embeds a file or directory "
            "named attic (its skip list)\n");
}

// A listing or a generated source cut short by a full disk must fail the
// build step, not pass for a whole one.
TEST(Cli, AFullStandardOutputIsAFailure) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const fs::path home = rescatSourceDir() / "examples/data";
  for (const char* mode : {"-d", "-c"}) {
    SCOPED_TRACE(mode);
    rescatTempDir dir;
    const fs::path err = dir.path / "stderr";
    const std::string command =
        "cd '" + home.string() + "' && ZENTRA_HOME=. '" + rescatBinary().string() + "' " + mode +
        " 'mesg/*.msb zencore/zoneinfo' >/dev/full 2>'" + err.string() + "'";
    EXPECT_EQ(rescatExitStatus(std::system(command.c_str())), 1);
    EXPECT_EQ(rescatReadFile(err), "Error: cannot write to standard output\n");
  }
}

}  // namespace
