// Names that the library's lookup cannot tell apart: it reads A to Z as a to
// z, so of m/X.msb and m/x.msb it would find one for both.  -c, -s and
// rescat-inspect check refuse such a tree before they write anything and
// name both; names that differ anywhere else, or the same path twice, pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "image/name_folding.h"
#include "kit/files.h"
#include "kit/library_bytes.h"
#include "kit/name_catalog.h"
#include "kit/product_home.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

struct foldingCase {
  std::vector<const char*> names;  // cataloged in this order
  const char* first;               // the pair refused, in image order; null: none
  const char* second;
};

const foldingCase CASES[] = {
    {{"m/X.msb", "m/x.msb"}, "m/X.msb", "m/x.msb"},
    {{"m/a.msb", "m/b.msb", "m/AB.msb", "m/c.msb", "m/aB.msb"}, "m/AB.msb", "m/aB.msb"},
    {{"M/x.msb", "m/x.msb"}, "M/x.msb", "m/x.msb"},            // a directory's case counts too
    {{"m/x.msb", "m/x.msb"}, nullptr, nullptr},                // one path twice: one file's bytes
    {{"m/\xc3\x89.msb", "m/\xc3\xa9.msb"}, nullptr, nullptr},  // the lookup folds A-Z only
    {{"m/[.msb", "m/{.msb"}, nullptr, nullptr},                // 0x5B and 0x7B: not letters
    {{"m/x.msb", "m/x.msbx", "m/X.msbx"}, "m/X.msbx", "m/x.msbx"},
};

TEST(NameFoldingTest, RefusesExactlyTheNamesTheLookupCannotTellApart) {
  for (const foldingCase& c : CASES) {
    SCOPED_TRACE(std::string(c.names[0]) + " ...");
    const rescatNameCatalog names(std::vector<std::string>(c.names.begin(), c.names.end()));
    rescatFailure failure;
    const bool passed = rescatCheckNameFolding(names.catalog, &failure);
    EXPECT_EQ(passed, c.first == nullptr);
    if (c.first != nullptr) {
      EXPECT_EQ(failure.message_rescatFailure,
                std::string("Error: The names ") + c.first + " and " + c.second +
                    " differ only in the case of A to Z, which the library's lookup does not "
                    "tell apart, so one of the two files could never be read; rename one\n");
    }
  }
}

// The built programs on a real tree: -c writes no source, -s leaves the
// library as it was, check cannot tell (2); each names both files.
TEST(NameFoldingTest, EveryBuildModeRefusesTheTreeBeforeItWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system folds case: m/X.msb and m/x.msb are one file";
#endif
  const rescatTempDir dir;
  rescatProductHome(dir.path, {{"m/X.msb", "upper"}, {"m/x.msb", "lower"}, {"m/y.msb", "y"}});
  const std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", dir.path.string()}};
  const std::string said = "Error: The names m/X.msb and m/x.msb differ only in the case of A to Z";

  const rescatRunResult created = rescatRunBinary({"-c", "m/*", ".msb"}, dir.path, env);
  EXPECT_EQ(created.status, 1);
  EXPECT_EQ(created.out, "");
  EXPECT_NE(created.err.find(said), std::string::npos) << created.err;

  const std::vector<rescatImageFile> stored = {{"m/x.msb", "lower"}, {"m/y.msb", "y"}};
  const std::string library =
      rescatStoredLibraryBytes(stored, rescatLibraryHead(), rescatLibraryTail());
  const fs::path path = dir.write("lib.so", library);
  const rescatRunResult store =
      rescatRunBinary({"-s", path.string(), "m/*", ".msb"}, dir.path, env);
  EXPECT_EQ(store.status, 1);
  EXPECT_NE(store.out.find(said), std::string::npos) << store.out;
  EXPECT_EQ(rescatReadFile(path), library);

  const rescatRunResult checked =
      rescatRunInspect({"check", path.string(), "m/*", ".msb"}, dir.path, env);
  EXPECT_EQ(checked.status, 2);
  EXPECT_NE(checked.err.find(said), std::string::npos) << checked.err;
}

}  // namespace
