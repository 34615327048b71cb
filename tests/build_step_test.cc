// The interface for build steps: RESCAT_SOURCE for -c; RESCAT_LIBRARY_TIME,
// RESCAT_LINKED_FROM and RESCAT_COPY_FROM for -s.  Without them every run
// is the one the other tests hold byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kit/files.h"
#include "kit/library_bytes.h"
#include "kit/product_home.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

using environment = std::vector<std::pair<std::string, std::string>>;

// A home with a data tree: one file to grow, one to keep.
struct stepTree {
  rescatTempDir dir;
  fs::path home = rescatProductHome(dir.path / "home", {{"d/a.msb", "hello"}, {"d/b.msb", "b"}});
  const std::string list = "d/ zencore/zoneinfo";
  fs::path source = dir.path / "out" / "catalog.c";
  fs::path stamp = dir.path / "out" / "catalog.stamp";

  stepTree() { fs::create_directories(dir.path / "out"); }

  rescatRunResult create(const std::string& headroom = "") const {
    environment env = {
        {"ZENTRA_HOME", home.string()},
        {"RESCAT_SOURCE", source.string()},
        {"RESCAT_DEPFILE", (dir.path / "out" / "catalog.d").string() + " " + stamp.string()}};
    if (!headroom.empty()) {
      env.emplace_back("RESCAT_HEADROOM", headroom);
    }
    return rescatRunBinary({"-c", list, ".msb", "catalog"}, home, env);
  }
  rescatRunResult plain(const std::string& headroom = "") const {
    environment env = {{"ZENTRA_HOME", home.string()}};
    if (!headroom.empty()) {
      env.emplace_back("RESCAT_HEADROOM", headroom);
    }
    return rescatRunBinary({"-c", list, ".msb", "catalog"}, home, env);
  }
};

// Sets path's time one hour back, so that a rewrite shows.
void age(const fs::path& path) {
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

}  // namespace

TEST(BuildStepTest, TheSourceFileHoldsWhatStandardOutputWouldAndChangesOnlyWhenItMust) {
  const stepTree tree;
  const rescatRunResult first = tree.create();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_NE(first.err.find("the source written"), std::string::npos) << first.err;
  EXPECT_EQ(rescatReadFile(tree.source), tree.plain().out);
  ASSERT_TRUE(fs::exists(tree.stamp));

  // The same tree: the source and the depfile keep their times, the stamp
  // moves.
  const fs::path depfile = tree.dir.path / "out" / "catalog.d";
  age(tree.source);
  age(tree.stamp);
  age(depfile);
  const auto depfileTime = fs::last_write_time(depfile);
  const auto sourceTime = fs::last_write_time(tree.source);
  const auto stampTime = fs::last_write_time(tree.stamp);
  const rescatRunResult again = tree.create();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("the source unchanged"), std::string::npos) << again.err;
  EXPECT_EQ(fs::last_write_time(tree.source), sourceTime);
  EXPECT_EQ(fs::last_write_time(depfile), depfileTime);
  EXPECT_GT(fs::last_write_time(tree.stamp), stampTime);

  // Another size: a new source.
  tree.dir.write("home/d/a.msb", "hello, and a good deal more");
  ASSERT_EQ(tree.create().status, 0);
  EXPECT_EQ(rescatReadFile(tree.source), tree.plain().out);
}

TEST(BuildStepTest, WithHeadroomTheSourceStaysWhileTheTreeFitsItsArray) {
  const stepTree tree;
  ASSERT_EQ(tree.create("64").status, 0);
  const std::string reserved = rescatReadFile(tree.source);
  age(tree.source);
  const auto sourceTime = fs::last_write_time(tree.source);

  // Grown by 40 bytes and shrunk again: within the 64 bytes of room.
  for (const std::string& text : {std::string(45, 'g'), std::string(20, 'h')}) {
    tree.dir.write("home/d/a.msb", text);
    const rescatRunResult kept = tree.create("64");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("kept (the tree fits its array)"), std::string::npos) << kept.err;
    EXPECT_EQ(fs::last_write_time(tree.source), sourceTime);
    EXPECT_EQ(rescatReadFile(tree.source), reserved);
  }
  // Past the room, another headroom, another file: a new source, as
  // standard output would have it.
  for (const auto& [text, headroom] : {std::pair{std::string(200, 'g'), std::string("64")},
                                       std::pair{std::string(200, 'g'), std::string("50%")}}) {
    tree.dir.write("home/d/a.msb", text);
    const rescatRunResult written = tree.create(headroom);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.err.find("the source written"), std::string::npos) << written.err;
    EXPECT_EQ(rescatReadFile(tree.source), tree.plain(headroom).out);
  }
  tree.dir.write("home/d/c.msb", "c");
  ASSERT_EQ(tree.create("50%").status, 0);
  EXPECT_EQ(rescatReadFile(tree.source), tree.plain("50%").out);
}

namespace {

// A library whose array reserves the two files of d/, and the tree.
struct storeTree {
  rescatTempDir dir;
  std::vector<rescatImageFile> files = {{"d/a.msb", "hello"}, {"d/b.msb", "b"}};
  fs::path library;

  storeTree() {
    dir.write("d/a.msb", "hello");
    dir.write("d/b.msb", "b");
    library = dir.write("lib.so", rescatLibraryFile(rescatShapeFor(files)));
    age(library);
  }
  rescatRunResult store(const environment& env) const {
    return rescatRunBinary({"-s", library.string(), "d/"}, dir.path, env);
  }
};

}  // namespace

TEST(BuildStepTest, TheLibrarysTimeSaysWhetherItsStoreEnded) {
  const storeTree tree;
  const auto linked = fs::last_write_time(tree.library);
  const rescatRunResult link = tree.store({{"RESCAT_LIBRARY_TIME", "link"}});
  ASSERT_EQ(link.status, 0) << link.out << link.err;
  EXPECT_NE(link.err.find("stored 2 files"), std::string::npos) << link.err;
#ifdef _WIN32
  // The file system under wine keeps the time as it was given or as it was.
  EXPECT_GE(fs::last_write_time(tree.library), linked);
  EXPECT_LE(fs::last_write_time(tree.library), linked + std::chrono::milliseconds(1));
#else
  EXPECT_EQ(fs::last_write_time(tree.library), linked + std::chrono::microseconds(1));
#endif

  // "now" is the present: later than a file written a second ago (the
  // file system's clock may not tell two instants of one tick apart).
  fs::last_write_time(tree.dir.path / "d/a.msb",
                      fs::file_time_type::clock::now() - std::chrono::seconds(1));
  const rescatRunResult now = tree.store({{"RESCAT_LIBRARY_TIME", "now"}});
  ASSERT_EQ(now.status, 0) << now.out;
  EXPECT_GT(fs::last_write_time(tree.library), fs::last_write_time(tree.dir.path / "d/a.msb"));

  // A store that fails, here before its first write, leaves the library
  // older than anything a build makes or reads.
  tree.dir.write("d/c.msb", "c");
  EXPECT_EQ(tree.store({{"RESCAT_LIBRARY_TIME", "now"}}).status, 1);
  EXPECT_LT(fs::last_write_time(tree.library), linked - std::chrono::hours(24 * 365));

  const rescatRunResult wrong = tree.store({{"RESCAT_LIBRARY_TIME", "later"}});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("Error: RESCAT_LIBRARY_TIME=later is neither now nor link"),
            std::string::npos)
      << wrong.out;
}

TEST(BuildStepTest, AStoreAheadOfALinkStoresNothing) {
  const storeTree tree;
  const std::string before = rescatReadFile(tree.library);
  const fs::path source = tree.dir.write("catalog.c", "newer than the library");
  const rescatRunResult run = tree.store({{"RESCAT_LINKED_FROM", source.string()}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not stored now"), std::string::npos) << run.err;
  EXPECT_EQ(rescatReadFile(tree.library), before);
  // Once the library is the newer, the store runs.
  age(source);
  age(source);
  EXPECT_EQ(tree.store({{"RESCAT_LINKED_FROM", source.string()}}).status, 0);
  EXPECT_NE(rescatReadFile(tree.library), before);
}

TEST(BuildStepTest, AStoreIntoACopyLeavesTheLinkedLibraryAsItWas) {
  const storeTree tree;
  const std::string linked = rescatReadFile(tree.library);
  const fs::path stored = tree.dir.path / "stored.so";
  const rescatRunResult run = rescatRunBinary(
      {"-s", stored.string(), "d/"}, tree.dir.path,
      {{"RESCAT_COPY_FROM", tree.library.string()}, {"RESCAT_LIBRARY_TIME", "now"}});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(rescatReadFile(tree.library), linked);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(stored),
                              rescatStoredLibrary(linked, RESCAT_ARRAY_AT, tree.files)));
}

// The copy is made while the library is not a stored copy of the link as it
// is now: missing, older than the linked library (a relink since), or left
// unstored by a store that stopped.  A library stored since the link is
// stored into as it is.
TEST(BuildStepTest, AStoredCopyNewerThanTheLinkIsStoredIntoAsItIs) {
  const storeTree tree;
  const fs::path stored = tree.dir.path / "stored.so";
  const auto storeCopy = [&] {
    const rescatRunResult run = rescatRunBinary(
        {"-s", stored.string(), "d/"}, tree.dir.path,
        {{"RESCAT_COPY_FROM", tree.library.string()}, {"RESCAT_LIBRARY_TIME", "now"}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  };
  const auto copied = [&] {
    return rescatSameBytes(
        rescatReadFile(stored),
        rescatStoredLibrary(rescatReadFile(tree.library), RESCAT_ARRAY_AT, tree.files));
  };
  storeCopy();
  ASSERT_TRUE(copied());
  // A mark in the copy outside the array shows whether it was made again.
  const auto mark = [&] {
    std::string bytes = rescatReadFile(stored);
    bytes[0] ^= 1;
    const auto time = fs::last_write_time(stored);
    tree.dir.write("stored.so", bytes);
    fs::last_write_time(stored, time);
  };
  mark();
  storeCopy();
  EXPECT_FALSE(copied());  // stored into as it was

  // Relinked since: copied again.
  age(stored);
  age(stored);
  storeCopy();
  EXPECT_TRUE(copied());

  // Left unstored: copied again.
  mark();
  fs::last_write_time(stored, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{}) +
                                  std::chrono::seconds(1));
  storeCopy();
  EXPECT_TRUE(copied());
}

// Two builds of one build directory at once run the create step as
// rescat_embed and rescat.mk run it: each run writes the source, the header
// and the depfile through temporaries of its own, so none reads or renames
// a file the other made, every run succeeds, and no temporary is left.
TEST(BuildStepTest, RunsOfTheCreateStepAtOnceEachWriteTheirOwnTemporaries) {
#ifdef _WIN32
  GTEST_SKIP() << "the runs are started by a POSIX shell";
#endif
  const stepTree tree;
  const fs::path out = tree.dir.path / "out";
  std::string one = "RESCAT_SOURCE=" + rescatShellQuote(tree.source.string()) +
                    " RESCAT_HEADER=" + rescatShellQuote((out / "catalog.h").string()) +
                    " RESCAT_DEPFILE=" +
                    rescatShellQuote((out / "catalog.d").string() + " " + tree.stamp.string());
  for (const std::string& word : {rescatBinary().string(), std::string("-c"), tree.list,
                                  std::string(".msb"), std::string("catalog")}) {
    rescatAppendWord(one, word);
  }
  const std::string command = "cd " + rescatShellQuote(tree.home.string()) +
                              " && export ZENTRA_HOME=" + rescatShellQuote(tree.home.string()) +
                              " && for i in 1 2 3 4 5 6 7 8; do ( " + one +
                              " 2>log$i || { echo \"run $i failed:\"; cat log$i; } ) & done; wait";
  const rescatShellResult runs = rescatShell(command);
  EXPECT_EQ(runs.status, 0);
  EXPECT_EQ(runs.output, "");
  EXPECT_EQ(rescatReadFile(tree.source), tree.plain().out);
  EXPECT_TRUE(fs::exists(out / "catalog.h"));
  EXPECT_TRUE(fs::exists(tree.stamp));
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".rescat-"))
        << entry.path() << " was left behind";
  }
}
