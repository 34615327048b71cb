// The replace mode (RESCAT_REPLACE=1) in-process, on the real host: the
// library is stored into a new file beside it and renamed over it, and a
// failure anywhere, before the first write or after, leaves the library
// byte for byte as it was and no new file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/replace.h"
#include "kit/faults.h"
#include "kit/files.h"
#include "kit/library_bytes.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

struct replaceTree {
  replaceTree() {
    dir.write("d/a.msb", "hello");
    dir.write("d/b.msb", rescatFiller(3000, 4));
  }
  std::string root() const { return dir.path.string(); }
  std::vector<rescatImageFile> files() const {
    return {{root() + "/d/a.msb", "hello"}, {root() + "/d/b.msb", rescatFiller(3000, 4)}};
  }
  std::string library() const { return root() + "/lib.so"; }
  // Whether the directory holds anything but d and lib.so.
  bool onlyTheLibrary() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (name != "d" && name != "lib.so") {
        ADD_FAILURE() << name << " was left behind";
        return false;
      }
    }
    return true;
  }
  rescatTempDir dir;
};

TEST(ReplaceStoreTest, TheSettingIsOnForAnyValueButNothingAndZero) {
  for (const auto& [value, wanted] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false},
           {"", false},
           {"0", false},
           {"1", true},
           {"yes", true},
           {"a value longer than the buffer", true}}) {
    const rescatScopedEnv env{{"RESCAT_REPLACE", value}};
    EXPECT_EQ(rescatReplaceWanted(), wanted) << value.value_or("(unset)");
  }
}

TEST(ReplaceStoreTest, StoresAsInPlaceAndAFailureLeavesTheLibraryAsItWas) {
  const replaceTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  const std::string before = rescatLibraryFile(rescatShapeFor(files));
  const std::vector<std::string> args = {"rescat", "-s", tree.library(), tree.root() + "/d/"};
  const rescatScopedEnv env{{"RESCAT_REPLACE", "1"}};

  tree.dir.write("lib.so", before);
  const rescatRunResult stored = rescatRunInProcess(args);
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(stored.left, 0);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()),
                              rescatStoredLibrary(before, RESCAT_ARRAY_AT, files)));
  EXPECT_TRUE(tree.onlyTheLibrary());

  const struct {
    const char* name;
    hostFault fault;
    std::string said;  // a line of standard output
  } cases[] = {
      {"no new file", rescatPlannedFailure(hostCall::treeCreate, 1, "open"),
       "Error: Cannot make the new library beside " + tree.library() + "\n"},
      {"no copy", rescatPlannedFailure(hostCall::fileClone, 1, "copy_file_range"),
       "Error: Cannot copy " + tree.library() + " into the new library\n"},
      {"a write into the copy", rescatPlannedFailure(hostCall::fileWrite, 1, "write"),
       "Error: Cannot write name of "},
      {"the last write into the copy", rescatPlannedFailure(hostCall::fileWrite, 5, "write"),
       "Error: Cannot write " + tree.root() + "/d/b.msb in the target file\n"},
      {"the rename", rescatPlannedFailure(hostCall::treeCommit, 1, "rename"),
       "Error: Cannot replace " + tree.library() + " by the new library\n"},
      {"the library's status", rescatPlannedFailure(hostCall::pathIdentity, 1, "stat"),
       "Error: Cannot read the status of the target file " + tree.library() + "\n"},
      // The check after the last write is of the library: a copy of a file
      // that is no longer at the name replaces nothing.
      {"the library gone before the rename",
       rescatAnswering(hostCall::pathIdentity, 2, HOST_PATH_ABSENT),
       "Error: The library file " + tree.library() + " was removed while it was stored into"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.dir.write("lib.so", before);
    hostSeam seam;
    seam.faults_hostSeam = {c.fault};
    const rescatRunResult run = rescatRunInProcess(args, seam);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_EQ(run.left, 0);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), before)) << "the library changed";
    EXPECT_TRUE(tree.onlyTheLibrary());
  }
}

// The host's trees write no file over a symbolic link: a library named
// through one is refused, the link and the file it names left as they
// were, where a rename over the link would leave that file unstored.
TEST(ReplaceStoreTest, ALibraryNamedThroughALinkIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "a program makes no symbolic link there";
#endif
  const replaceTree tree;
  const std::string before = rescatLibraryFile(rescatShapeFor(tree.files()));
  const fs::path real = tree.dir.write("lib.so.1", before);
  fs::create_symlink("lib.so.1", tree.library());
  const rescatScopedEnv env{{"RESCAT_REPLACE", "1"}};
  const rescatRunResult run =
      rescatRunInProcess({"rescat", "-s", tree.library(), tree.root() + "/d/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("Error: Cannot make the new library beside " + tree.library() + "\n", 0),
            0u)
      << run.out;
  EXPECT_TRUE(fs::is_symlink(tree.library()));
  EXPECT_EQ(rescatReadFile(real), before);
}

// A store that waited for the lock of a library that another store
// replaced meanwhile holds a file no name reaches: it opens the library at
// its name again and stores there, in either mode; one that keeps finding
// it replaced gives up.  The seam says the path names nothing, as it would
// right after a store renamed a new file over it.
TEST(ReplaceStoreTest, ALibraryReplacedWhileTheStoreWaitedIsFoundAgain) {
  const replaceTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  const std::string before = rescatLibraryFile(rescatShapeFor(files));
  const std::vector<std::string> args = {"rescat", "-s", tree.library(), tree.root() + "/d/"};
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(std::string("RESCAT_REPLACE=") + mode);
    const rescatScopedEnv env{{"RESCAT_REPLACE", mode}};
    tree.dir.write("lib.so", before);
    hostSeam seam;
    seam.faults_hostSeam = {rescatAnswering(hostCall::pathIdentity, 1, HOST_PATH_ABSENT, 2)};
    const rescatRunResult run = rescatRunInProcess(args, seam);
    EXPECT_EQ(run.status, 0) << run.out;
    // Three searches, and the check after the last write.
    EXPECT_EQ(rescatCalls(seam, hostCall::pathIdentity), 4);
    EXPECT_EQ(rescatCalls(seam, hostCall::fileLock), 3);
    EXPECT_EQ(run.left, 0);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()),
                                rescatStoredLibrary(before, RESCAT_ARRAY_AT, files)));

    tree.dir.write("lib.so", before);
    hostSeam always;
    always.faults_hostSeam = {rescatAnswering(hostCall::pathIdentity, 1, HOST_PATH_ABSENT, 0)};
    const rescatRunResult gaveUp = rescatRunInProcess(args, always);
    EXPECT_EQ(gaveUp.status, 1);
    EXPECT_EQ(gaveUp.out, "Error: The target file " + tree.library() +
                              " was replaced 100 times while this store waited for its lock\n");
    EXPECT_EQ(gaveUp.left, 0);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), before));
  }
}

}  // namespace
