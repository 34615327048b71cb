// The names that extract --all turns into paths: which ones it refuses and
// how paths compare, then extract --all on library files laid out by the
// test, which refuses them with nothing written, writes every other file
// below its directory and never through a link.
#include "inspect/extract_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/library_bytes.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(60, 2);

// Every file and directory below dir, by its path relative to dir, with a
// trailing '/' for a directory.
std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).generic_string();
    found.push_back(entry.is_directory() && !entry.is_symlink() ? name + "/" : name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

rescatRunResult inspect(const fs::path& directory, const std::vector<std::string>& args) {
  return rescatRunInspect(args, directory);
}

// The library file named file in dir, whose files have names (in image
// order), for extract --all.
fs::path libraryOf(const rescatTempDir& dir, const std::vector<std::string>& names,
                   const std::string& file = "lib.so") {
  std::vector<rescatImageFile> files;
  for (const std::string& name : names) {
    files.push_back({name, "bytes of " + name});
  }
  return dir.write(file, rescatStoredLibraryBytes(files, HEAD, TAIL));
}

TEST(InspectExtractAll, ANameThatLeavesTheDirectoryRefusesEverything) {
  struct refusalCase {
    std::vector<std::string> names;  // in image order
    std::string why;                 // after "refusing to extract: "
  };
  std::vector<refusalCase> cases = {
      {{"a.msb", "z/../../x.msb"}, "record 1's name z/../../x.msb has a .. component"},
      {{"../x.msb"}, "record 0's name ../x.msb has a .. component"},
      {{"/tmp/x.msb"}, "record 0's name /tmp/x.msb is absolute"},
      {{"\\tmp\\x.msb"}, "record 0's name \\tmp\\x.msb is absolute"},
      {{"C:x.msb"}, "record 0's name C:x.msb begins with a drive letter"},
      {{"a//b.msb"}, "record 0's name a//b.msb has an empty component"},
      {{"a/"}, "record 0's name a/ has an empty component"},
      {{"a/./b.msb"}, "record 0's name a/./b.msb has a . component"},
      {{""}, "record 0's name  is empty"},
      {{"a/b.msb", "a\\b.msb"}, "records 0 and 1, a/b.msb and a\\b.msb, name the same file"},
      {{"x.msb", "x.msb"}, "records 0 and 1, x.msb and x.msb, name the same file"},
      {{"d", "d\\x.msb"}, "record 0's name d would be the directory of record 1's d\\x.msb"},
  };
  // A component one byte past what a name may be; only the name is limited,
  // however deep it lies.
  const std::string tooLong = "a/" + std::string(256, 'n') + ".msb";
  cases.push_back(
      {{tooLong},
       "record 0's name " + tooLong +
           (RESCAT_WINDOWS_NAMES ? " has a component longer than Windows file names can be"
                                 : " has a component longer than the system's names can be")});
  if (RESCAT_WINDOWS_NAMES) {
    cases.push_back({{"A.msb", "a.msb"}, "records 0 and 1, A.msb and a.msb, name the same file"});
    cases.push_back(
        {{"nul.msb"}, "record 0's name nul.msb has a component that Windows takes for a device"});
    // Windows folds letters outside ASCII as well: one file for both.
    cases.push_back({{"m/\xc9.msb", "m/\xe9.msb"},
                     "records 0 and 1, m/\xc9.msb and m/\xe9.msb, differ only in letters outside "
                     "ASCII, which Windows may take for one file"});
    cases.push_back({{"m/\xc3\x89.msb", "m/\xc3\xa9.msb"},
                     "records 0 and 1, m/\xc3\x89.msb and m/\xc3\xa9.msb, differ only in letters "
                     "outside ASCII, which Windows may take for one file"});
    cases.push_back(
        {{"x/CLOCK$"}, "record 0's name x/CLOCK$ has a component that Windows takes for a device"});
  }
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.why);
    const rescatTempDir dir;
    const fs::path library = libraryOf(dir, c.names);
    // The directory two levels down, so that a name that climbed out of it
    // would still land where the test looks.
    const fs::path out = dir.mkdir("a/b") / "out";
    const std::vector<std::string> before = treeOf(dir.path);
    const rescatRunResult run =
        inspect(dir.path, {"extract", library.string(), "--all", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "rescat-inspect: " + library.string() + ": refusing to extract: " + c.why + "\n");
    EXPECT_EQ(treeOf(dir.path), before) << "something was written";
  }
}

TEST(InspectExtractAll, WritesEveryFileAndReplacesWhatIsThere) {
  const rescatTempDir dir;
  const fs::path library =
      libraryOf(dir, {"a/e.msb", "a\\b\\c.msb", "a\\b\\d.msb", "B.msb", "top.msb"});
  const fs::path out = dir.mkdir("out");
  dir.write("out/top.msb", "an older file, longer than the new one");
  dir.write("out/kept.txt", "not in the library");
  const rescatRunResult run =
      inspect(dir.path, {"extract", library.string(), "--all", out.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(treeOf(out), (std::vector<std::string>{"B.msb", "a/", "a/b/", "a/b/c.msb", "a/b/d.msb",
                                                   "a/e.msb", "kept.txt", "top.msb"}));
  EXPECT_EQ(rescatReadFile(out / "a/b/d.msb"), "bytes of a\\b\\d.msb");
  EXPECT_EQ(rescatReadFile(out / "top.msb"), "bytes of top.msb");
  EXPECT_EQ(rescatReadFile(out / "kept.txt"), "not in the library");
}

#ifndef _WIN32
// A symbolic link below the directory is never written through; the
// directory itself may be one.
TEST(InspectExtractAll, NothingIsWrittenThroughALink) {
  const rescatTempDir dir;
  const fs::path elsewhere = dir.mkdir("elsewhere");
  const fs::path out = dir.mkdir("out");
  fs::create_directory_symlink(elsewhere, out / "link");
  fs::create_symlink(elsewhere / "f.msb", out / "f.msb");

  const fs::path inDirectory = libraryOf(dir, {"link/x.msb"});
  const rescatRunResult throughDirectory =
      inspect(dir.path, {"extract", inDirectory.string(), "--all", out.string()});
  EXPECT_EQ(throughDirectory.status, 1);
  EXPECT_EQ(throughDirectory.err, "rescat-inspect: " + (out / "link").string() +
                                      " is a symbolic link: nothing is written through it\n");
  const fs::path inPlace = libraryOf(dir, {"f.msb"}, "place.so");
  const rescatRunResult throughFile =
      inspect(dir.path, {"extract", inPlace.string(), "--all", out.string()});
  EXPECT_EQ(throughFile.status, 1);
  EXPECT_EQ(throughFile.err.rfind("rescat-inspect: cannot create " + (out / "f.msb").string() +
                                      "\nZEN-27300: not a regular file, ELOOP\n",
                                  0),
            0u)
      << throughFile.err;
  EXPECT_TRUE(fs::is_empty(elsewhere));

  fs::create_directory_symlink(out, dir.path / "linked");
  const rescatRunResult intoLink =
      inspect(dir.path, {"extract", inDirectory.string(), "--all", (dir.path / "linked").string()});
  EXPECT_EQ(intoLink.status, 1) << "out/link is still a link";
  const fs::path plain = libraryOf(dir, {"plain.msb"}, "plain.so");
  const rescatRunResult linkedDirectory =
      inspect(dir.path, {"extract", plain.string(), "--all", (dir.path / "linked").string()});
  EXPECT_EQ(linkedDirectory.status, 0) << linkedDirectory.err;
  EXPECT_EQ(rescatReadFile(out / "plain.msb"), "bytes of plain.msb");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}
#endif

TEST(InspectExtractNames, RefusesWhatCouldLeaveTheDirectoryOrNameAnotherFile) {
  struct nameCase {
    const char* name;
    const char* posix;    // the refusal with the POSIX rules, or null
    const char* windows;  // with the Windows rules
  };
  const std::vector<nameCase> cases = {
      {"mesg/app.msb", nullptr, nullptr},
      {"zencore\\zoneinfo\\tzsmall.dat", nullptr, nullptr},
      {"..x/y..z", nullptr, nullptr},
      {"a.b/.c", nullptr, nullptr},
      {"", "is empty", "is empty"},
      {"/a", "is absolute", "is absolute"},
      {"\\\\server\\share", "is absolute", "is absolute"},
      {"c:a", "begins with a drive letter", "begins with a drive letter"},
      {"Z:\\a", "begins with a drive letter", "begins with a drive letter"},
      {"a/..", "has a .. component", "has a .. component"},
      {"..\\a", "has a .. component", "has a .. component"},
      {"a/./b", "has a . component", "has a . component"},
      {"a\\\\b", "has an empty component", "has an empty component"},
      {"a\\", "has an empty component", "has an empty component"},
      {"1:a", nullptr, "has a byte that a Windows file name cannot hold"},
      {"a/b:c", nullptr, "has a byte that a Windows file name cannot hold"},
      {"a?b", nullptr, "has a byte that a Windows file name cannot hold"},
      {"tab\there", nullptr, "has a byte that a Windows file name cannot hold"},
      {"dir./x", nullptr, "has a component that ends with a point or a space"},
      {"x ", nullptr, "has a component that ends with a point or a space"},
      {"Con", nullptr, "has a component that Windows takes for a device"},
      {"a/lpt9.log", nullptr, "has a component that Windows takes for a device"},
      {"com0", nullptr, nullptr},
      {"console", nullptr, nullptr},
      {"COM\xC2\xB9", nullptr, "has a component that Windows takes for a device"},
      {"a/lpt\xB3.txt", nullptr, "has a component that Windows takes for a device"},
      {"com\xC2\xB2.x", nullptr, "has a component that Windows takes for a device"},
      {"com\xC2\xB4", nullptr, nullptr},
      {"CONIN$", nullptr, "has a component that Windows takes for a device"},
      {"conout$.log", nullptr, "has a component that Windows takes for a device"},
      {"Clock$", nullptr, "has a component that Windows takes for a device"},
      {"clock", nullptr, nullptr},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* posix = rescatExtractRefusal(c.name, false);
    const char* windows = rescatExtractRefusal(c.name, true);
    EXPECT_STREQ(posix, c.posix);
    EXPECT_STREQ(windows, c.windows);
  }
}

TEST(InspectExtractNames, PathsCompareByComponentWithTheSeparatorsAlike) {
  EXPECT_EQ(rescatComparePaths("a/b", "a\\b", false), 0);
  EXPECT_LT(rescatComparePaths("a/b", "a.b", false), 0) << "a separator sorts before every byte";
  EXPECT_LT(rescatComparePaths("A", "a", false), 0);
  EXPECT_EQ(rescatComparePaths("A/B", "a\\b", true), 0);
  EXPECT_GT(rescatComparePaths("ab", "a", false), 0);
  EXPECT_TRUE(rescatPathHolds("d", "d/x", false));
  EXPECT_TRUE(rescatPathHolds("D", "d\\x", true));
  EXPECT_FALSE(rescatPathHolds("D", "d\\x", false));
  EXPECT_FALSE(rescatPathHolds("d", "dx/y", false));
  EXPECT_FALSE(rescatPathHolds("d/x", "d", false));
  // Outside ASCII every byte is alike to the Windows rules, and told apart
  // only to name the refusal.
  EXPECT_EQ(rescatComparePaths("m/\xc9", "m/\xe9", true), 0);
  EXPECT_NE(rescatComparePaths("m/\xc9", "m/\xe9", false), 0);
  EXPECT_TRUE(rescatDifferOutsideAscii("m/\xc9", "M\\\xe9"));
  EXPECT_FALSE(rescatDifferOutsideAscii("m/\xc9", "M\\\xc9"));
}

// A directory that is moved away and replaced by a link to elsewhere while
// the files are written, between two files of it: every file goes where the
// directory was entered, nothing reaches the link's target, and the run
// ends with the directory named.  On Windows the held directory cannot be
// moved at all.
TEST(InspectExtractAll, ADirectorySwappedForALinkMidwaySendsNothingElsewhere) {
  const rescatTempDir dir;
  const fs::path elsewhere = dir.mkdir("elsewhere");
  const fs::path out = dir.path / "out";
  const fs::path library = libraryOf(dir, {"a/1.msb", "a/2.msb", "a/3.msb"});
  hostSeam seam;
  bool swapped = false;
  seam.watch_hostSeam = [&](hostCall call, int nth) {
    if (call != hostCall::treeCreate || nth != 2) {
      return;
    }
    std::error_code moved;
    fs::rename(out / "a", out / "moved", moved);
    if (moved) {
      return;  // held: nothing can take its place
    }
    std::error_code linked;
    fs::create_directory_symlink(elsewhere, out / "a", linked);
    swapped = !linked;
  };
  const rescatRunResult run = rescatRunInspectInProcess(
      {"rescat-inspect", "extract", library.string(), "--all", out.string()}, seam);
  EXPECT_EQ(run.left, 0);
  EXPECT_TRUE(swapped || RESCAT_WINDOWS_NAMES) << "a POSIX directory can be moved while open";
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the link";
  const char sep = RESCAT_WINDOWS_NAMES ? '\\' : '/';
  if (swapped) {
    EXPECT_EQ(run.status, 1);
    const std::string shown = out.string() + sep + "a" + sep + "2.msb";
    EXPECT_EQ(run.err.rfind("rescat-inspect: cannot write " + shown +
                                ": a directory on its way was moved or replaced while the files "
                                "were written; nothing is written through it\n",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find((out / "a").string() + "\n"), std::string::npos)
        << "the record names the directory: " << run.err;
    EXPECT_EQ(treeOf(out / "moved"), (std::vector<std::string>{"1.msb"}))
        << "the new file was taken away again";
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeOf(out), (std::vector<std::string>{"a/", "a/1.msb", "a/2.msb", "a/3.msb"}));
  }
}

// A file there is replaced, never written into: another name of the same
// file keeps its bytes, below the directory and at -o alike.
TEST(InspectExtractAll, AHardLinkKeepsItsOtherNamesBytes) {
  const rescatTempDir dir;
  const fs::path out = dir.mkdir("out/m");
  const fs::path kept = dir.write("kept.msb", "the other name's bytes");
  std::error_code linked;
  fs::create_hard_link(kept, out / "a.msb", linked);
  if (linked) {
    GTEST_SKIP() << "no hard links here: " << linked.message();
  }
  fs::create_hard_link(kept, dir.path / "single.msb");
  const fs::path library = libraryOf(dir, {"m/a.msb"});
  const rescatRunResult all =
      inspect(dir.path, {"extract", library.string(), "--all", (dir.path / "out").string()});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(rescatReadFile(out / "a.msb"), "bytes of m/a.msb");
  const rescatRunResult one = inspect(
      dir.path, {"extract", library.string(), "m/a.msb", "-o", (dir.path / "single.msb").string()});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(rescatReadFile(dir.path / "single.msb"), "bytes of m/a.msb");
  EXPECT_EQ(rescatReadFile(kept), "the other name's bytes");
  EXPECT_EQ(treeOf(dir.path / "out"), (std::vector<std::string>{"m/", "m/a.msb"}))
      << "a temporary file was left";
}

// extract NAME finds a stored name whatever separator NAME is typed with:
// the time zone files are stored with '\\', a directory list with '/' gives
// '/'.
TEST(InspectExtract, EitherSeparatorFindsTheName) {
  const rescatTempDir dir;
  const fs::path library = dir.write(
      "lib.so", rescatStoredLibraryBytes({{"mesg/a.msb", "contents of a"},
                                          {"zencore\\zoneinfo\\tzsmall.dat", "small zone"}},
                                         HEAD, TAIL));
  const struct {
    const char* asked;
    const char* contents;  // null: not found
  } cases[] = {
      {"zencore\\zoneinfo\\tzsmall.dat", "small zone"},
      {"zencore/zoneinfo/tzsmall.dat", "small zone"},
      {"ZENCORE/zoneinfo/TZSMALL.DAT", "small zone"},
      {"mesg/a.msb", "contents of a"},
      {"mesg\\a.msb", "contents of a"},
      {"zencore/zoneinfo/tzlarge.dat", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const rescatRunResult run = inspect(dir.path, {"extract", library.string(), c.asked});
    if (c.contents == nullptr) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(std::string("no file ") + c.asked), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, c.contents);
    }
  }
}

// check walks the list as -s does: a link to nothing is said with its
// record, and the file it names is missing from the tree.
TEST(InspectCheck, ADanglingLinkIsSaid) {
#ifdef _WIN32
  GTEST_SKIP() << "no symbolic links with mingw-w64 std::filesystem";
#endif
  const rescatTempDir dir;
  const fs::path library = dir.write(
      "lib.so",
      rescatStoredLibraryBytes({{"d/a.msb", "first"}, {"d/b.msb", "second"}}, HEAD, TAIL));
  dir.write("d/a.msb", "first");
  fs::create_symlink("missing", dir.path / "d/b.msb");
  const rescatRunResult run = inspect(dir.path, {"check", library.string(), "d/*"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.err.rfind("ZEN-27300: stat failed, ENOENT\nZEN-27301: No such file or directory\n"
                          "ZEN-27302: stat\nZEN-27303: d/b.msb\n",
                          0),
            0u)
      << run.err;
}

}  // namespace
