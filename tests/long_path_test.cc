// A tree deeper than Windows' MAX_PATH (260 characters), as build trees in
// CI agents often are: -d, -c and -s with the built program, and
// rescat-inspect list, check and extract, each of which must serve every
// file at its whole path.  The tree is made and read back through the host,
// which reaches such paths on every platform (the \\?\ form on Windows).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "kit/product_home.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

#ifdef _WIN32
constexpr bool WINDOWS = true;
#else
constexpr bool WINDOWS = false;
#endif

// Makes the directory top below tree and three levels of 100-character
// names below it; the deepest, relative to tree.
std::string makeDeep(const std::string& tree, const std::string& top, char letter) {
  std::string deepest = top;
  hostError err{};
  for (int level = 0; level < 4; ++level) {
    if (level > 0) {
      deepest += "/" + std::string(100, static_cast<char>(letter + level));
    }
    EXPECT_GE(hostDirMake((tree + "/" + deepest).c_str(), &err), 0) << deepest;
  }
  return deepest;
}

// Writes bytes to path through the host; false when it cannot.
bool writeThroughHost(const std::string& path, const std::string& bytes) {
  hostError err{};
  hostFile* file = hostFileCreate(path.c_str(), &err);
  if (file == nullptr) {
    return false;
  }
  const bool written =
      hostFileWrite(file, bytes.data(), bytes.size(), &err) == static_cast<int>(bytes.size());
  return hostFileClose(file, &err) == 0 && written;
}

// The whole file at path, read through the host; "<unreadable>" when it
// cannot be opened.
std::string readThroughHost(const std::string& path) {
  hostError err{};
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  if (file == nullptr) {
    return "<unreadable>";
  }
  std::string bytes;
  char buffer[4096];
  for (int got; (got = hostFileRead(file, buffer, sizeof buffer, &err)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  hostFileClose(file, &err);
  return bytes;
}

// A temporary directory whose tree can be longer than the system's plain
// paths: removed in the long form on Windows.
struct longTree {
  ~longTree() {
    // The long form reaches what the plain one cannot (std::filesystem
    // does not make it on its own); what is left, the temporary
    // directory's own removal leaves.
    if (WINDOWS) {
      for (const char* top : {"deep", "away"}) {
        std::error_code ignored;
        std::filesystem::remove_all(
            std::filesystem::path("\\\\?\\" + dir.path.string() + "\\" + top), ignored);
      }
    }
  }
  // relative's path below the directory, the separator the platform's.
  std::string at(const std::string& relative) const {
    return dir.path.string() + (WINDOWS ? "\\" : "/") + relative;
  }
  rescatTempDir dir;
};

TEST(LongPathTest, EveryModeServesATreePastMaxPath) {
  const longTree tree;
  // Three levels of 100-character names: every file's path is past 300
  // characters, relative or absolute.  The library and the extraction in
  // a deep tree of their own.
  const std::string deepest = makeDeep(tree.dir.path.string(), "deep", 'j');
  const std::string away = makeDeep(tree.dir.path.string(), "away", 'p');
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_GT(tree.at(deepest).size(), 300u);
  const std::vector<rescatImageFile> files = {
      {deepest + "/a.msb", std::string(700, 'a')},
      {deepest + "/b.msb", "bee"},
  };
  for (const rescatImageFile& file : files) {
    ASSERT_TRUE(writeThroughHost(tree.at(file.name), file.bytes)) << file.name;
  }
  rescatProductHome(tree.dir.path);
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ZENTRA_HOME", tree.dir.path.string()}, {"RESCAT_STRICT", "1"}};

  const rescatRunResult listed = rescatRunBinary({"-d", "deep/"}, tree.dir.path, env);
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("The catalog has 2 entries."), std::string::npos) << listed.out;
  for (const rescatImageFile& file : files) {
    EXPECT_NE(listed.out.find(file.name), std::string::npos) << listed.out;
  }
  const rescatRunResult created = rescatRunBinary({"-c", "deep/"}, tree.dir.path, env);
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_NE(created.out.find("#define vtxei_NUMFILES   2\n"), std::string::npos);

  const std::string fresh = rescatLibraryFile(rescatShapeFor(files));
  const std::string library = tree.at(away + "/lib.so");
  ASSERT_TRUE(writeThroughHost(library, fresh));
  const rescatRunResult stored = rescatRunBinary({"-s", library, "deep/"}, tree.dir.path, env);
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(readThroughHost(library), rescatStoredLibrary(fresh, RESCAT_ARRAY_AT, files));

  const rescatRunResult shown = rescatRunInspect({"list", library}, tree.dir.path, env);
  EXPECT_EQ(shown.status, 0) << shown.err;
  for (const rescatImageFile& file : files) {
    EXPECT_NE(shown.out.find(file.name), std::string::npos) << shown.out;
  }
  const rescatRunResult checked = rescatRunInspect({"check", library, "deep/"}, tree.dir.path, env);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  const std::string out = tree.at(away + "/out");
  const rescatRunResult extracted =
      rescatRunInspect({"extract", library, "--all", out}, tree.dir.path, env);
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  for (const rescatImageFile& file : files) {
    EXPECT_EQ(readThroughHost(out + (WINDOWS ? "\\" : "/") + file.name), file.bytes) << file.name;
  }
}

}  // namespace
