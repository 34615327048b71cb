// A library replaced while -s stores into it: another file renamed over its
// path (a link step that writes beside the library and renames its output
// into place), or the path removed, between the store's checks and its last
// write.  Every write went into the file -s opened, which the path no
// longer names (or, with RESCAT_REPLACE, into a copy of it, which would
// have replaced the new file); the store says so and ends with status 1,
// and the file now at the path is left as it came.  The seam renames at a
// planned call, so no timing decides where the store is.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "host/host_seam.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool WINDOWS = true;
#else
constexpr bool WINDOWS = false;
#endif

// A tree of two files and an unstored library reserved for them.
struct replacedTree {
  replacedTree() {
    for (const char* name : {"a.msb", "b.msb"}) {
      image.push_back({(dir.path / "d/").string() + name, std::string(3000, name[0])});
      dir.write(std::string("d/") + name, image.back().bytes);
    }
    fresh = rescatLibraryFile(rescatShapeFor(image));
    library = dir.write("lib.so", fresh).string();
  }
  // The store's run, with at(call, nth) called at every call of the host.
  rescatRunResult store(const std::function<void(hostCall, int)>& at) const {
    hostSeam seam;
    seam.watch_hostSeam = at;
    return rescatRunInProcess({"rescat", "-s", library, (dir.path / "d/").string()}, seam);
  }
  rescatTempDir dir;
  std::vector<rescatImageFile> image;
  std::string fresh;
  std::string library;
};

TEST(StoreReplacedTest, ALibraryReplacedOrRemovedDuringTheStoreFailsTheStore) {
  // How many writes an undisturbed store makes: the last is the store
  // version's.
  int writes = 0;
  {
    const replacedTree tree;
    const rescatRunResult run = tree.store([&](hostCall call, int nth) {
      if (call == hostCall::fileWrite) {
        writes = nth;
      }
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(rescatReadFile(tree.library),
              rescatStoredLibrary(tree.fresh, RESCAT_ARRAY_AT, tree.image));
  }
  ASSERT_GT(writes, 2);
  const std::string hint =
      "rescat: hint: another step of the build renamed or removed the library while rescat -s "
      "stored into it; run rescat -s again once the library is in place, and let no other step "
      "write it meanwhile\n";
  struct change {
    const char* name;
    int atWrite;   // the write before which the path changes
    bool removed;  // removed rather than replaced
  };
  const change changes[] = {
      {"replaced before the first write", 1, false},
      {"replaced before the last write", writes, false},
      {"removed before the first write", 1, true},
  };
  std::vector<std::pair<change, const char*>> cases;
  for (const char* mode : {"0", "1"}) {
    for (const change& c : changes) {
      cases.emplace_back(c, mode);
    }
  }
  for (const auto& item : cases) {
    const change& c = item.first;
    const char* mode = item.second;
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(std::string("RESCAT_REPLACE=") + mode);
    const rescatScopedEnv env{{"RESCAT_REPLACE", mode}};
    const replacedTree tree;
    // What the link step puts in place: the same reservation, unstored.
    const std::string relinked = tree.dir.write("lib.so.new", tree.fresh).string();
    std::error_code moved;
    const rescatRunResult run = tree.store([&](hostCall call, int nth) {
      if (call == hostCall::fileWrite && nth == c.atWrite) {
        if (c.removed) {
          fs::remove(tree.library, moved);
        } else {
          fs::rename(relinked, tree.library, moved);
        }
      }
    });
    // Windows removes a file that is open only when its last handle closes:
    // until the store closes it, the path still names it.
    if (c.removed && WINDOWS) {
      continue;
    }
    if (moved) {
      // Windows may refuse to rename over a file that is open, or to remove
      // it: then the store is not disturbed, and must succeed.
      EXPECT_TRUE(WINDOWS) << moved.message();
      EXPECT_EQ(run.status, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    const std::string message =
        c.removed ? "Error: The library file " + tree.library +
                        " was removed while it was stored into; nothing at that path is stored\n"
                  : "Error: The library file " + tree.library +
                        " was replaced while it was stored into; the file now at that path is "
                        "not stored\n";
    EXPECT_TRUE(run.out.ends_with(message)) << run.out;
    EXPECT_EQ(run.err, hint);
    if (c.removed) {
      EXPECT_FALSE(fs::exists(tree.library));
    } else {
      EXPECT_EQ(rescatReadFile(tree.library), tree.fresh);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(tree.dir.path)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".rescat-")) << entry.path();
    }
  }
}

}  // namespace
