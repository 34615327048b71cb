// The command line: mode selection, the usage text and the exit status.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/golden.h"

namespace {

// The usage text for argv[0] program: every "rescat " that opens a program
// name in the golden text is argv[0], except the Windows example, which
// always says rescat.exe.
std::string usageFor(const std::string& program) {
  return rescatReplaceAll(rescatGoldenText("usage.txt"), "rescat ", program + " ");
}

TEST(Driver, UsageTextByteForByte) {
  const rescatRunResult run = rescatRunInProcess({"rescat"});
  EXPECT_TRUE(rescatGolden("usage.txt", run.out));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "");
}

TEST(Driver, UnknownModesPrintUsage) {
  const std::vector<std::string> words = {"c",  "dir", "-",      "-x",      "-C",          "-V",
                                          "-S", "--",  "--HELP", "--helpx", "--version=1", ""};
  for (const std::string& word : words) {
    const rescatRunResult run = rescatRunInProcess({"/opt/tools/rc", word, "whatever"});
    EXPECT_EQ(run.status, 255) << word;
    EXPECT_EQ(run.out, usageFor("/opt/tools/rc")) << word;
  }
}

TEST(Driver, UsageNamesTheProgramButNotInTheWindowsExample) {
  const std::string text = usageFor("/opt/tools/rc");
  std::size_t count = 0;
  for (std::size_t at = text.find("/opt/tools/rc"); at != std::string::npos;
       at = text.find("/opt/tools/rc", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 13u);  // 3 usage lines and 10 examples
  EXPECT_NE(text.find("\nrescat.exe -c \"network\\mesg\\*.msb"), std::string::npos);
}

TEST(Driver, OnlyTheFirstTwoCharactersChooseTheMode) {
  rescatTempDir dir;
  dir.write("a.msb", "12345");
  const std::string entry = (dir.path / "*.msb").string();
  const rescatRunResult listing = rescatRunInProcess({"rescat", "-d", entry});
  const rescatRunResult longWord = rescatRunInProcess({"rescat", "-directory", entry});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(longWord.status, 0);
  EXPECT_EQ(longWord.out, listing.out);
  EXPECT_NE(listing.out.find("a.msb"), std::string::npos);
}

// --help and --version as the first argument answer on standard output with
// status 0, as every GNU program does; the usage text is the same text.
TEST(Driver, HelpAndVersionAnswerWithSuccess) {
  rescatTempDir dir;
  const rescatRunResult help = rescatRunBinary({"--help", "ignored"}, dir.path);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageFor(rescatBinary().string()));
  EXPECT_EQ(help.err, "");
  const rescatRunResult version = rescatRunBinary({"--version"}, dir.path);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out,
            "rescat (rescat) 0.1.0\nCopyright (c) 2026 The rescat developers.\n"
            "MIT License: this is free software; you may change and pass it on.\n");
}

TEST(Driver, TheProgramExitsWithAllBitsSetAfterUsage) {
  rescatTempDir dir;
  const rescatRunResult run = rescatRunBinary({}, dir.path);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, usageFor(rescatBinary().string()));
}

}  // namespace
