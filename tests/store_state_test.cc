// The store with a state (RESCAT_STATE): after every edit of the table, the
// library that one -s leaves is byte for byte the one a full store of the
// same tree gives; the state is used only where it proves what the library
// holds, and a full store follows in every other case.  How much a store
// wrote is read from the seam: every file the store writes takes one
// hostFileCopy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "image/reader.h"
#include "image/store_state.h"
#include "kit/files.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t HEAD = 64;  // bytes in front of the array
constexpr int FILES = 12;
constexpr std::uint32_t HEADROOM_WORDS = 2048;

// An hour ago: files this old are well clear of any store's own time.
void age(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

struct stateTree {
  rescatTempDir dir{"state"};
  std::string fresh;  // the library as linked, with headroom

  fs::path library() const { return dir.path / "lib.so"; }
  fs::path state() const { return dir.path / "lib.so.state"; }
  fs::path file(int i) const { return dir.path / "d" / ("f" + std::to_string(i) + ".msb"); }
  std::string list() const { return (dir.path / "d").string() + "/*.msb"; }

  stateTree() {
    std::vector<rescatImageFile> files;
    for (int i = 0; i < FILES; ++i) {
      // Sizes on and off the multiples of 8, and one empty file.
      const std::string bytes(i == 3 ? 0 : 100 * i + i % 7 + 1, static_cast<char>('a' + i));
      dir.write("d/f" + std::to_string(i) + ".msb", bytes);
      age(file(i));
      files.push_back({file(i).string(), bytes});
    }
    rescatLibraryShape shape = rescatShapeFor(files);
    shape.arrSize += HEADROOM_WORDS;
    fresh = rescatLibraryBytes(shape, std::string(HEAD, 'h'), std::string(32, 't'), 'x');
    relink();
  }

  void relink() const {
    fs::remove(library());
    dir.write("lib.so", fresh);
  }

  // One -s into the library, with the state when withState, replacing the
  // library when replace (RESCAT_REPLACE); the files it wrote.
  int store(bool withState = true, const char* libraryTime = nullptr, bool replace = false) const {
    rescatScopedEnv env{
        {"RESCAT_STATE", withState ? std::optional(state().string()) : std::nullopt},
        {"RESCAT_LIBRARY_TIME",
         libraryTime != nullptr ? std::optional(std::string(libraryTime)) : std::nullopt},
        {"RESCAT_REPLACE", replace ? std::optional(std::string("1")) : std::nullopt}};
    hostSeam seam;
    seam.copy_hostSeam = hostCopyRoute::system;
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", library().string(), list()}, seam);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    if (libraryTime == nullptr) {
      EXPECT_EQ(run.err, "");
    }
    return seam.calls_hostSeam[static_cast<int>(hostCall::fileCopy)];
  }

  // What a full store of the tree as it is gives: into a fresh library, no state.
  std::string fullImage() const {
    const std::string mine = rescatReadFile(library());
    relink();
    store(false);
    const std::string full = rescatReadFile(library());
    dir.write("lib.so", mine);
    return full;
  }

  void overwrite(int i, char c) const {
    std::string bytes = rescatReadFile(file(i));
    for (char& b : bytes) {
      b = c;
    }
    // In place, as most tools write: the file keeps its number.
    std::FILE* f = std::fopen(file(i).string().c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

struct editCase {
  const char* name;
  std::function<void(const stateTree&)> edit;
  int written;  // the files the store after the edit writes (FILES: a full store)
};

TEST(StoreStateTest, EveryEditLeavesTheImageAFullStoreGives) {
  const std::vector<editCase> cases = {
      {"NothingChanged", [](const stateTree&) {}, 0},
      {"OneFileSameSize", [](const stateTree& t) { t.overwrite(5, 'Q'); }, 1},
      {"AQuarterOfTheFiles",
       [](const stateTree& t) {
         for (int i = 0; i < FILES / 4; ++i) {
           t.overwrite(i, 'P');
         }
       },
       FILES / 4},
      {"TenFilesSameSize",
       [](const stateTree& t) {
         for (int i = 0; i < 10; ++i) {
           t.overwrite(i, 'R');
         }
       },
       FILES},  // more than a quarter of the files: the whole image
      {"EveryFileSameSize",
       [](const stateTree& t) {
         for (int i = 0; i < FILES; ++i) {
           t.overwrite(i, 'S');
         }
       },
       FILES},
      {"TouchedWithoutChange",
       [](const stateTree& t) { fs::last_write_time(t.file(7), fs::file_time_type::clock::now()); },
       1},
      {"GrownWithinHeadroom",
       [](const stateTree& t) { t.dir.write("d/f4.msb", std::string(1000, 'G')); }, FILES},
      {"ShrunkWithinHeadroom", [](const stateTree& t) { t.dir.write("d/f9.msb", "small"); }, FILES},
      {"Renamed",
       [](const stateTree& t) { fs::rename(t.file(2), t.dir.path / "d" / "f2-a-longer-name.msb"); },
       FILES},
      {"ReplacedBySameBytes",
       [](const stateTree& t) {
         // Another file under the name, as an editor that renames its copy over it.
         const std::string bytes = rescatReadFile(t.file(6));
         t.dir.write("d/new.tmp", bytes);
         fs::rename(t.dir.path / "d" / "new.tmp", t.file(6));
       },
       FILES},
      {"LibraryRelinked", [](const stateTree& t) { t.relink(); }, FILES},
      {"LibraryTouched",
       [](const stateTree& t) {
         fs::last_write_time(t.library(), fs::file_time_type::clock::now() + std::chrono::hours(1));
       },
       FILES},
      {"LibraryReplacedByACopy",
       [](const stateTree& t) {
         const std::string bytes = rescatReadFile(t.library());
         fs::remove(t.library());
         t.dir.write("lib.so", bytes);
       },
       FILES},
      {"StateMissing", [](const stateTree& t) { fs::remove(t.state()); }, FILES},
      {"StateDamaged",
       [](const stateTree& t) {
         std::string text = rescatReadFile(t.state());
         text[text.size() / 2] ^= 1;
         t.dir.write("lib.so.state", text);
       },
       FILES},
      {"StateCut",
       [](const stateTree& t) {
         const std::string text = rescatReadFile(t.state());
         t.dir.write("lib.so.state", text.substr(0, text.size() - 10));
       },
       FILES},
      {"StateOfAnotherLibrary",
       [](const stateTree& t) {
         // The same bytes under another name, with that name's state.
         rescatStoreState state;
         ASSERT_TRUE(rescatLoadState(t.state().string().c_str(), &state));
         state.library_rescatStoreState += ".other";
         rescatFailure failure;
         ASSERT_TRUE(rescatSaveState(t.state().string().c_str(), state, &failure));
       },
       FILES},
      {"StateOfAnotherTree",
       [](const stateTree& t) {
         rescatStoreState state;
         ASSERT_TRUE(rescatLoadState(t.state().string().c_str(), &state));
         state.files_rescatStoreState[1].name_rescatStateFile += "x";
         rescatFailure failure;
         ASSERT_TRUE(rescatSaveState(t.state().string().c_str(), state, &failure));
       },
       FILES},
  };
  for (const editCase& c : cases) {
    SCOPED_TRACE(c.name);
    const stateTree tree;
    EXPECT_EQ(tree.store(), FILES);  // the first store writes every file
    ASSERT_TRUE(fs::exists(tree.state()));
    c.edit(tree);
    const int written = tree.store();
    EXPECT_EQ(written, c.written);
    const std::string image = rescatReadFile(tree.library());
    EXPECT_TRUE(rescatSameBytes(image, tree.fullImage(), HEAD));
    // And the state it left serves the next store, which writes nothing
    // but what is still too fresh to trust.
    EXPECT_TRUE(fs::exists(tree.state()));
  }
}

// A file whose
// time lies as close to the store as the clock's tick cannot be trusted
// by the next store, changed or not.
TEST(StoreStateTest, AFileAsFreshAsTheStoreIsWrittenAgain) {
  const stateTree tree;
  fs::last_write_time(tree.file(8), fs::file_time_type::clock::now());
  EXPECT_EQ(tree.store(), FILES);
  EXPECT_EQ(tree.store(), 1);  // f8 again, nothing else
  age(tree.file(8));
  // Its stamp is another now: written once more, then trusted.
  EXPECT_EQ(tree.store(), 1);
  EXPECT_EQ(tree.store(), 0);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
}

// As a build step the store sets the library's time before its first
// write and after its last: the state is of the library as the step leaves
// it, so the next step's store is incremental still.
TEST(StoreStateTest, AStoreThatSetsTheLibrarysTimeKeepsItsState) {
  for (const char* libraryTime : {"now", "link"}) {
    SCOPED_TRACE(libraryTime);
    const stateTree tree;
    EXPECT_EQ(tree.store(true, libraryTime), FILES);
    EXPECT_EQ(tree.store(true, libraryTime), 0);
    tree.overwrite(2, 'T');
    EXPECT_EQ(tree.store(true, libraryTime), 1);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
  }
}

// A store that replaces the library (RESCAT_REPLACE) writes a copy of it,
// which holds what the state proves, and renames it over the library: the
// rename changes the new file's changed time, and the state is of the file
// as the rename leaves it, so the next store is incremental still; each
// store leaves a new file.
TEST(StoreStateTest, AStoreThatReplacesTheLibraryKeepsItsState) {
  for (const char* libraryTime : {static_cast<const char*>(nullptr), "now", "link"}) {
    SCOPED_TRACE(libraryTime != nullptr ? libraryTime : "(unset)");
    const stateTree tree;
    // A second name of the library as linked keeps that file and its bytes.
    const fs::path kept = tree.dir.path / "kept.so";
    std::error_code linked;
    fs::create_hard_link(tree.library(), kept, linked);
    EXPECT_EQ(tree.store(true, libraryTime, true), FILES);
    if (!linked) {
      EXPECT_EQ(rescatReadFile(kept), tree.fresh) << "the store wrote into the library";
    }
    EXPECT_EQ(tree.store(true, libraryTime, true), 0);
    // Each edit is dated back, clear of the stores' own times, and minutes
    // from the time the file had (whole seconds are all some hosts set).
    const auto edit = [&](int i, char c) {
      tree.overwrite(i, c);
      fs::last_write_time(tree.file(i), fs::file_time_type::clock::now() - std::chrono::hours(1) -
                                            std::chrono::minutes(i + 1));
    };
    edit(2, 'T');
    EXPECT_EQ(tree.store(true, libraryTime, true), 1);
    // In place after a replacing store, and replacing after one in place.
    edit(5, 'U');
    EXPECT_EQ(tree.store(true, libraryTime, false), 1);
    edit(6, 'V');
    EXPECT_EQ(tree.store(true, libraryTime, true), 1);
    EXPECT_EQ(tree.store(true, libraryTime, true), 0);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
  }
}

// The stamps are taken on the store's threads: the same state, the same
// files written, whatever their number.  (A full store on threads writes
// by batches, so the writes are counted, not the files.)
TEST(StoreStateTest, OnSeveralThreadsTheStateServesAsOnOne) {
  const stateTree tree;
  const auto writes = [&] {
    rescatScopedEnv env{{"RESCAT_STATE", tree.state().string()},
                        {"RESCAT_STORE_THREADS", std::string("4")}};
    hostSeam seam;
    seam.copy_hostSeam = hostCopyRoute::system;
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", tree.library().string(), tree.list()}, seam);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return seam.calls_hostSeam[static_cast<int>(hostCall::fileCopy)] +
           seam.calls_hostSeam[static_cast<int>(hostCall::fileWriteAt)];
  };
  EXPECT_GT(writes(), 0);
  EXPECT_EQ(writes(), 0);
  tree.overwrite(7, 'W');
  EXPECT_EQ(writes(), 1);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
}

// On threads the old state is read beside the walk, before the library is
// locked; a state put in its place by then is read again, and one that
// proves nothing gives a full store.
TEST(StoreStateTest, AStateReplacedAfterTheWalkReadItIsReadAgain) {
  const stateTree tree;
  const auto writes = [&](bool replaceAtTheLock) {
    rescatScopedEnv env{{"RESCAT_STATE", tree.state().string()},
                        {"RESCAT_STORE_THREADS", std::string("4")}};
    hostSeam seam;
    seam.copy_hostSeam = hostCopyRoute::system;
    seam.watch_hostSeam = [&](hostCall call, int nth) {
      if (replaceAtTheLock && call == hostCall::fileLock && nth == 1) {
        const fs::path other = tree.dir.path / "other.state";
        rescatWriteFile(other, rescatReadFile(tree.state()) + "more");
        fs::rename(other, tree.state());
      }
    };
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", tree.library().string(), tree.list()}, seam);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return seam.calls_hostSeam[static_cast<int>(hostCall::fileCopy)] +
           seam.calls_hostSeam[static_cast<int>(hostCall::fileWriteAt)];
  };
  EXPECT_GT(writes(false), 0);
  EXPECT_EQ(writes(false), 0);
  EXPECT_GT(writes(true), 0);
  EXPECT_EQ(writes(false), 0);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
}

// A state that names the library itself, or a file it stores, would be
// renamed over it: refused before anything is written.
TEST(StoreStateTest, AStateInThePlaceOfTheLibraryOrAFileIsRefused) {
  const stateTree tree;
  for (const fs::path& named : {tree.library(), tree.file(1)}) {
    const std::string before = rescatReadFile(tree.library());
    rescatScopedEnv env{{"RESCAT_STATE", named.string()}};
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-s", tree.library().string(), tree.list()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Error: RESCAT_STATE=" + named.string() + " names "), std::string::npos)
        << run.out;
    EXPECT_EQ(rescatReadFile(tree.library()), before);
  }
}

// What the run is stopped by: nothing of the tool runs after it, as after a
// kill.
struct stopped {};

// A store with a state stopped before any of its writes leaves no state,
// and from its first write on an image that says it is incomplete; the
// store after it is a full one.
TEST(StoreStateTest, AKilledIncrementalStoreLeavesAnIncompleteImageAndNoState) {
  for (int stop = 1;; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop));
    const stateTree tree;
    tree.store();
    tree.overwrite(5, 'K');
    tree.overwrite(10, 'L');
    hostSeam seam;
    bool killed = false;
    seam.watch_hostSeam = [&](hostCall call, int nth) {
      if (call == hostCall::fileWrite && nth == stop) {
        killed = true;
        throw stopped{};
      }
    };
    {
      rescatScopedEnv env{{"RESCAT_STATE", tree.state().string()}};
      try {
        rescatRunInProcess({"rescat", "-s", tree.library().string(), tree.list()}, seam);
      } catch (const stopped&) {
      }
    }
    if (!killed) {
      EXPECT_EQ(stop, 6);  // the version, two files, the version, the state
      break;
    }
    static rescatImage image;
    ASSERT_EQ(rescatOpenImage(tree.library().string().c_str(), &image), RESCAT_IMAGE_OPEN);
    rescatCloseImage(&image);
    // Before the first write (the store version's) the library is as the
    // last store left it; the fifth write is the state's own, after the
    // library's last.
    EXPECT_STREQ(rescatStateText(image.state_rescatImage),
                 stop == 1 || stop == 5 ? "stored" : "incomplete store");
    EXPECT_FALSE(fs::exists(tree.state()));
    EXPECT_EQ(tree.store(), FILES);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()), tree.fullImage(), HEAD));
  }
}

// The state's text: what is written reads back, and nothing else does.
TEST(StoreStateTest, AStateReadsBackOnlyWhole) {
  rescatStoreState state;
  state.library_rescatStoreState = "lib with\nodd bytes.so";
  state.libraryStamp_rescatStoreState = {1, 2, 3, -4, 5};
  state.records_rescatStoreState = 100;
  state.arrSize_rescatStoreState = 4096;
  state.numFiles_rescatStoreState = 2;
  state.version_rescatStoreState = 7;
  state.end_rescatStoreState = 800;
  state.seen_rescatStoreState = 1'700'000'000'000'000'000;
  state.files_rescatStoreState = {{"a b", 48, 3, {9, 8, 3, 6, 5}}, {"", 56, 0, {}}};
  const std::string text = rescatFormatState(state);
  rescatStoreState back;
  ASSERT_TRUE(rescatParseState(text, &back));
  EXPECT_EQ(rescatFormatState(back), text);
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_FALSE(rescatParseState(text.substr(0, cut), &back)) << cut;
  }
  EXPECT_FALSE(rescatParseState(text + "x", &back));
}

}  // namespace
