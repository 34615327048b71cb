// rescat-inspect on library files made for the test, whose stored image is
// laid out here: the command line and its usage errors, the JSON of a name
// of every kind of byte, extract --all and the names it refuses (nothing is
// written then, and nothing ever outside its directory), and every failure
// of the host calls it makes, in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host_seam.h"
#include "image/layout.h"
#include "inspect/extract_names.h"
#include "support/faults.h"
#include "support/library_file.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(60, 2);

const std::string TRY = "Try 'rescat-inspect --help' for more information.\n";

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

TEST(InspectCommandLine, UsageErrorsExitWithTwo) {
  struct usageCase {
    std::vector<std::string> args;
    std::string err;  // the line in front of the hint
  };
  std::vector<usageCase> cases = {
      {{}, "missing command"},
      {{"frob", "lib.so"}, "unknown command 'frob'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"list"}, "list: missing operand"},
      {{"list", "a.so", "b.so"}, "list: too many operands"},
      {{"list", "a.so", "--bogus"}, "unrecognized option '--bogus'"},
      {{"list", "a.so", "-o", "f"}, "list: takes neither -o nor --all"},
      {{"extract", "a.so"}, "extract: missing operand"},
      {{"extract", "a.so", "n", "--json"}, "extract: takes no --json"},
      {{"extract", "a.so", "--all"}, "option '--all' requires an argument"},
      {{"extract", "a.so", "n", "--all", "d"}, "extract --all: too many operands"},
      {{"extract", "a.so", "--all", "d", "-o", "f"}, "extract: takes -o or --all, not both"},
      {{"check", "a.so"}, "check: missing operand"},
      {{"check", "a.so", "list", "ext", "more"}, "check: too many operands"},
      {{"check", "a.so", "--all", "d", "list"}, "check: takes neither -o nor --all"},
  };
#ifndef _WIN32
  // cmd.exe takes no command line this long.
  cases.push_back(
      {{"check", "a.so", std::string(8192, 'x')}, "check: the directory list is too long"});
  // A path is the system's own: one the host would read as another (a '\\'
  // is a separator to it), or none at all, is refused, never rewritten.
  const std::string slash = " holds a backslash, which rescat would read as a separator";
  cases.push_back({{"list", ""}, "list: the library path is empty"});
  cases.push_back({{"list", "x\\y.so"}, "list: the library path x\\y.so" + slash});
  cases.push_back({{"check", "", "d/*"}, "check: the library path is empty"});
  cases.push_back({{"extract", "a.so", "n", "-o", "p\\q"}, "extract: the -o path p\\q" + slash});
  cases.push_back({{"extract", "a.so", "n", "-o", ""}, "extract: the -o path is empty"});
  cases.push_back(
      {{"extract", "a.so", "--all", "d\\e"}, "extract: the --all directory d\\e" + slash});
  cases.push_back(
      {{"extract", "x\\y.so", "--all", "d"}, "extract: the library path x\\y.so" + slash});
#endif
  const rescatTempDir dir;
  for (const usageCase& c : cases) {
    SCOPED_TRACE(c.err);
    const rescatRunResult run = inspect(dir.path, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rescat-inspect: " + c.err + "\n" + TRY);
  }
  // An operand after "--" is one, whatever it looks like.
  const rescatRunResult dashed = inspect(dir.path, {"list", "--", "-lib.so"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err.rfind("rescat-inspect: cannot read -lib.so\n", 0), 0u) << dashed.err;
}

TEST(InspectCommandLine, HelpAndVersionGoToStandardOutput) {
  const rescatTempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"list", "lib.so", "--help"}}) {
    const rescatRunResult help = inspect(dir.path, args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: rescat-inspect list LIBRARY [--json]\n"
                             "  or:  rescat-inspect extract LIBRARY NAME [-o FILE]\n",
                             0),
              0u)
        << help.out;
    EXPECT_NE(help.out.find("\nExit status: "), std::string::npos);
  }
  const rescatRunResult version = inspect(dir.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("rescat-inspect (rescat) 0.1.0\n", 0), 0u) << version.out;
}

// A name of every kind of byte is printed as it is in the text, and in the
// JSON as a string whose code points are its bytes.
// The image is the same inside an ELF library and a PE DLL, so every build
// of rescat-inspect reads both.  tests/fixtures/libstored_elf.so is a real
// x86-64 ELF shared object: `rescat -c "mesg/"` on mesg/a.msb ("hello from
// ELF\n") and mesg/B.msb ("B"), compiled by gcc -O2 -shared -fPIC, stored
// with `rescat -s`, stripped.  The Windows suite reads it under wine.
TEST(InspectList, AnElfLibraryIsReadOnEveryPlatform) {
  const std::string library = (rescatSourceDir() / "tests/fixtures/libstored_elf.so").string();
  hostSeam seam;
  const rescatRunResult listed =
      rescatRunInspectInProcess({"rescat-inspect", "list", library}, seam);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("state: stored\nfiles: 2\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("mesg/a.msb\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("mesg/B.msb\n"), std::string::npos) << listed.out;
  hostSeam again;
  const rescatRunResult extracted =
      rescatRunInspectInProcess({"rescat-inspect", "extract", library, "MESG/A.MSB"}, again);
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "hello from ELF\n");
}

// A library carries one image, but list shows every array it finds: the
// first listed, each other named by where it lies, and a line that says so.
TEST(InspectList, ShowsEveryArray) {
  const rescatTempDir dir;
  const std::string one = rescatStoredLibraryBytes({{"a.msb", "first"}}, HEAD, TAIL);
  const std::string marker = one.substr(HEAD.size(), 16);
  const fs::path library = dir.write("lib.so", one + one);
  const std::size_t second = one.size() + HEAD.size();
  ASSERT_EQ((one + one).find(marker, HEAD.size() + 1), second);
  const std::string words = std::to_string(
      rescatGetWord(reinterpret_cast<const std::uint8_t*>(one.data()) + HEAD.size() + 28));
  hostSeam seam;
  const rescatRunResult listed =
      rescatRunInspectInProcess({"rescat-inspect", "list", library.string()}, seam);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(
      listed.out.find("\nother array: byte " + std::to_string(second) + ", " + words + " words"),
      std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.err, "rescat-inspect: " + library.string() +
                            " holds 2 arrays reserved by `rescat -c`: a library carries one "
                            "image, and `rescat -s` stores into none of them; the first is "
                            "listed\n");
  hostSeam json;
  const rescatRunResult asJson =
      rescatRunInspectInProcess({"rescat-inspect", "list", library.string(), "--json"}, json);
  EXPECT_NE(asJson.out.find("\"other_arrays\": [{\"marker\": " + std::to_string(second) +
                            ", \"array_words\": " + words + "}]"),
            std::string::npos)
      << asJson.out;
  // One array: nothing of the kind.
  const fs::path single = dir.write("one.so", one);
  hostSeam alone;
  const rescatRunResult plain =
      rescatRunInspectInProcess({"rescat-inspect", "list", single.string()}, alone);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out.find("other array"), std::string::npos);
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

TEST(InspectList, JsonCarriesEveryByteOfAName) {
  const rescatTempDir dir;
  const std::string name = std::string("q\"b\\s\n\x01\x7F\xC3\xA9 ok", 13);
  const fs::path library =
      dir.write("lib.so", rescatStoredLibraryBytes({{name, "contents"}}, HEAD, TAIL));
  const rescatRunResult text = inspect(dir.path, {"list", library.string()});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\n0      32         8          " + name + "\n"), std::string::npos)
      << text.out;

  const rescatRunResult json = inspect(dir.path, {"list", "--json", library.string()});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  const std::string expected =
      "{\n"
      "  \"library\": \"" +
      library.generic_string() +
      "\",\n"
      "  \"marker\": 100,\n"
      "  \"array_words\": 18,\n"
      "  \"array_bytes\": 72,\n"
      "  \"file_bytes\": 232,\n"
      "  \"create_version\": \"0x01000000\",\n"
      "  \"store_version\": \"0x01000000\",\n"
      "  \"state\": \"stored\",\n"
      "  \"files\": 1,\n"
      "  \"used_bytes\": 72,\n"
      "  \"reserved_bytes\": 72,\n"
      "  \"checked\": true,\n"
      "  \"records\": [\n"
      "    {\"index\": 0, \"offset\": 32, \"size\": 8, \"name\": "
      "\"q\\\"b\\\\s\\u000A\\u0001\\u007F\\u00C3\\u00A9 ok\"}\n"
      "  ],\n"
      "  \"problems\": []\n"
      "}\n";
  // The path as the command line gave it, which on Windows has backslashes.
  std::string out = json.out;
  std::string given = library.string();
  std::string escaped;
  for (char c : given) {
    escaped += c == '\\' ? "\\\\" : std::string(1, c);
  }
  const std::size_t at = out.find(escaped);
  ASSERT_NE(at, std::string::npos) << out;
  out.replace(at, escaped.size(), library.generic_string());
  EXPECT_EQ(out, expected);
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
    // Past MAX_PATH below the directory, though no component is too long.
    const std::string deep =
        std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f') + ".msb";
    cases.push_back(
        {{deep},
         "record 0's name " + deep + " makes a path longer than Windows reaches (MAX_PATH)"});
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

// Every host call of a run that can fail, in-process: the message and its
// record's lines on standard error, the status, and nothing left open.
TEST(InspectFaults, AFailedHostCallIsSaidWithItsRecord) {
  struct faultCase {
    std::string what;
    std::vector<std::string> args;  // after the program; {lib}, {out}, {home} stand for paths
    hostFault fault;
    int status;
    std::string said;  // the first line; {lib}, {out}, {home} stand for the paths
    bool lines;        // the record's lines follow
  };
  const auto failing = [](hostCall call, int nth, const char* detail) {
    hostFault fault = hostSeamFault(call, nth);
    fault.error_hostFault = rescatPlannedError(detail);
    return fault;
  };
  const std::vector<faultCase> cases = {
      {"the library cannot be opened",
       {"list", "{lib}"},
       failing(hostCall::fileOpen, 1, "open"),
       1,
       "cannot read {lib}",
       true},
      {"its size cannot be had",
       {"list", "{lib}"},
       failing(hostCall::fileSize, 1, "fstat"),
       1,
       "cannot read {lib}",
       true},
      {"the marker search's read fails",
       {"list", "{lib}"},
       failing(hostCall::fileRead, 1, "read"),
       1,
       "cannot read {lib}",
       true},
      {"the records cannot be reached",
       {"list", "{lib}"},
       failing(hostCall::fileSeek, 1, "lseek"),
       1,
       "cannot read {lib}",
       true},
      {"the records cannot be read",
       {"list", "{lib}"},
       failing(hostCall::fileRead, 2, "read"),
       1,
       "cannot read {lib}",
       true},
      {"a name cannot be read",
       {"list", "{lib}"},
       failing(hostCall::fileRead, 3, "read"),
       1,
       "cannot read {lib}",
       true},
      {"the contents cannot be read",
       {"extract", "{lib}", "a.msb"},
       failing(hostCall::fileRead, 4, "read"),
       1,
       "cannot read {lib}",
       true},
      {"the output cannot be created",
       {"extract", "{lib}", "a.msb", "-o", "{out}"},
       failing(hostCall::treeCreate, 1, "open"),
       1,
       "cannot create {out}",
       true},
      {"the output cannot be written",
       {"extract", "{lib}", "a.msb", "-o", "{out}"},
       failing(hostCall::fileWrite, 1, "write"),
       1,
       "cannot write to {out}",
       true},
      {"the output cannot be closed",
       {"extract", "{lib}", "a.msb", "-o", "{out}"},
       failing(hostCall::fileClose, 1, "close"),
       1,
       "cannot write to {out}",
       true},
      {"the directory cannot be made",
       {"extract", "{lib}", "--all", "{out}"},
       failing(hostCall::treeOpen, 1, "mkdir"),
       1,
       "cannot make the directory {out}",
       true},
      {"a directory below it cannot be made",
       {"extract", "{lib}", "--all", "{out}"},
       failing(hostCall::treeEnter, 1, "mkdir"),
       1,
       "cannot make the directory {out}{sep}sub",
       true},
      {"a file below it cannot be created",
       {"extract", "{lib}", "--all", "{out}"},
       failing(hostCall::treeCreate, 2, "open"),
       1,
       "cannot create {out}{sep}sub{sep}b.msb",
       true},
      {"no memory for the names",
       {"extract", "{lib}", "--all", "{out}"},
       failing(hostCall::memAlloc, 1, "malloc"),
       1,
       "{lib}: no memory for the 16 bytes of its names",
       false},
      {"a file of the tree cannot be opened",
       {"check", "{lib}", "a.msb sub/"},
       failing(hostCall::fileOpen, 2, "open"),
       2,
       "cannot read a.msb",
       true},
      {"a file of the tree cannot be read",
       {"check", "{lib}", "a.msb sub/"},
       failing(hostCall::fileRead, 4, "read"),
       2,
       "cannot read a.msb",
       true},
  };
  for (const faultCase& c : cases) {
    SCOPED_TRACE(c.what);
    const rescatTempDir dir;
    const fs::path library = dir.write(
        "lib.so",
        rescatStoredLibraryBytes({{"a.msb", "first"}, {"sub/b.msb", "second"}}, HEAD, TAIL));
    dir.write("a.msb", "first");
    dir.write("sub/b.msb", "second");
    const std::string out = (dir.path / "out").string();
    const auto fill = [&](std::string text) {
      for (const auto& [key, value] :
           {std::pair<std::string, std::string>{"{lib}", library.string()},
            {"{out}", out},
            {"{sep}", RESCAT_WINDOWS_NAMES ? "\\" : "/"}}) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
          text.replace(at, key.size(), value);
        }
      }
      return text;
    };
    std::vector<std::string> args = {"rescat-inspect"};
    for (const std::string& arg : c.args) {
      args.push_back(fill(arg));
    }
    hostSeam seam;
    seam.faults_hostSeam = {c.fault};
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    const rescatRunResult run = rescatRunInspectInProcess(args, seam);
    fs::current_path(here);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.left, 0) << "the run left something open";
    EXPECT_GE(seam.calls_hostSeam[static_cast<std::size_t>(c.fault.call_hostFault)],
              c.fault.nth_hostFault)
        << "the fault was never met";
    const std::string said = "rescat-inspect: " + fill(c.said) + "\n" +
                             (c.lines ? rescatRecordLines(c.fault.error_hostFault) : "");
    EXPECT_EQ(run.err, said);
  }
}

// Every host call of a clean run fails in turn, one run per call: each run
// ends with a status the subcommand can give, a failure with its message on
// standard error (for check also the walk's own lines for a directory it
// could not open), and nothing left open unless the walk ended the process.
struct sweepCase {
  const char* name;
  std::vector<std::string> args;
  std::set<int> statuses;
  std::set<hostCall> silent;  // calls whose failure is absorbed without a word
  // For extract: whether the files a run wrote are whole, and their removal
  // before the next run.
  std::function<bool()> whole = [] { return true; };
  std::function<void()> reset = [] {};
};

void sweep(const sweepCase& c, const fs::path& directory) {
  const fs::path here = fs::current_path();
  fs::current_path(directory);
  hostSeam clean;
  const rescatRunResult reference = rescatRunInspectInProcess(c.args, clean);
  ASSERT_EQ(reference.status, 0) << c.name << "\n" << reference.err;
  ASSERT_EQ(reference.left, 0);
  for (std::size_t i = 0; i < clean.log_hostSeam.size(); ++i) {
    const hostCall call = clean.log_hostSeam[i];
    const auto nth =
        std::count(clean.log_hostSeam.begin(),
                   clean.log_hostSeam.begin() + static_cast<std::ptrdiff_t>(i) + 1, call);
    hostSeam seam;
    seam.faults_hostSeam = {hostSeamFault(call, static_cast<int>(nth))};
    seam.faults_hostSeam.front().error_hostFault = rescatPlannedError("sweep");
    SCOPED_TRACE(std::string(c.name) + ": " + hostCallName(call) + " call " + std::to_string(nth));
    c.reset();
    const rescatRunResult run = rescatRunInspectInProcess(c.args, seam);
    EXPECT_TRUE(c.statuses.count(run.status)) << run.status << "\n" << run.err;
    EXPECT_TRUE(run.status != 0 || c.whole()) << "a run that succeeded wrote cut files";
    const bool ended = run.err.find("Error: ") != std::string::npos;
    EXPECT_TRUE(run.left == 0 || ended) << "the run left something open";
    if (c.silent.count(call) != 0) {
      continue;
    }
    if (run.status == 0) {
      EXPECT_EQ(run.out, reference.out) << "a failure that changed the output went unsaid";
    } else {
      // The walk says itself that a directory could not be opened.
      const bool walkSaid = run.err.starts_with("ZEN-27300: ");
      EXPECT_TRUE(run.err.starts_with("rescat-inspect: ") || ended || walkSaid) << run.err;
    }
  }
  fs::current_path(here);
}

TEST(InspectFaults, EverySubcommandSurvivesEveryFailedCall) {
  const rescatTempDir dir;
  const std::vector<rescatImageFile> files = {
      {"a.msb", "first"}, {"sub/b.msb", "second"}, {"sub/c.msb", std::string(300000, 'c')}};
  const fs::path library = dir.write("lib.so", rescatStoredLibraryBytes(files, HEAD, TAIL));
  for (const rescatImageFile& file : files) {
    dir.write(file.name, file.bytes);
  }
  const std::string lib = library.string();
  const std::string out = (dir.path / "out").string();
  const fs::path single = dir.path / "c.out";
  const auto wholeTree = [&] {
    return std::all_of(files.begin(), files.end(), [&](const rescatImageFile& file) {
      return rescatReadFile(fs::path(out) / file.name) == file.bytes;
    });
  };
  const auto removeTree = [&] {
    std::error_code ignored;
    fs::remove_all(out, ignored);
  };
  const auto wholeFile = [&] { return rescatReadFile(single) == files[2].bytes; };
  const auto removeFile = [&] {
    std::error_code ignored;
    fs::remove(single, ignored);
  };
  // Closing a file that was only read has nothing to lose; in the walk, a
  // failed read ends an enumeration as its end does, and an error text that
  // cannot be had only shortens a message.
  const std::set<hostCall> walk = {hostCall::fileClose,      hostCall::dirRead,
                                   hostCall::dirClose,       hostCall::osErrorText,
                                   hostCall::osErrorMessage, hostCall::pathSplit};
  const std::vector<sweepCase> cases = {
      {"list", {"rescat-inspect", "list", lib}, {0, 1}, {hostCall::fileClose}},
      {"list --json", {"rescat-inspect", "list", "--json", lib}, {0, 1}, {hostCall::fileClose}},
      {"extract -o",
       {"rescat-inspect", "extract", lib, "SUB/C.MSB", "-o", single.string()},
       {0, 1},
       {hostCall::fileClose},
       wholeFile,
       removeFile},
      {"extract --all",
       {"rescat-inspect", "extract", lib, "--all", out},
       {0, 1},
       {hostCall::fileClose},
       wholeTree,
       removeTree},
      {"check", {"rescat-inspect", "check", lib, "a.msb sub/"}, {0, 1, 2}, walk},
  };
  for (const sweepCase& c : cases) {
    sweep(c, dir.path);
    removeTree();
  }
}

// The walk's fatal failures end check with 2, and leave the other programs'
// fatal status as it was.
TEST(InspectFaults, AWalkThatCannotGoOnEndsCheckWithTwo) {
  const rescatTempDir dir;
  const fs::path library =
      dir.write("lib.so", rescatStoredLibraryBytes({{"a.msb", "first"}}, HEAD, TAIL));
  dir.write("a.msb", "first");
  hostSeam seam;
  // The catalog is the first block the run allocates.
  seam.faults_hostSeam = {hostSeamFault(hostCall::memAlloc, 1)};
  const rescatRunResult run =
      rescatRunInspectInProcess({"rescat-inspect", "check", library.string(), "a.msb"}, seam);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: SlmMalloc failed in rescatInspectCheck\n");

  hostSeam again;
  const rescatRunResult store = rescatRunInProcess(
      {"rescat", "-s", (dir.path / "none.so").string(), (dir.path / "a.msb").string()}, again);
  EXPECT_EQ(store.status, 1);
}

}  // namespace
