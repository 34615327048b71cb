// The store phase, -s, on library files made for the test: an array between
// bytes of its own, whose unwritten bytes hold a mark, so that every byte the
// phase writes, and every byte it must not, can be seen.
#include "image/store.h"

#include <gtest/gtest.h>

#ifdef __linux__
// open, fcntl, pwrite and close for a lock of the test's own: test code,
// outside the tool's layers.
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "kit/faults.h"
#include "kit/name_catalog.h"
#include "kit/platform_texts.h"
#include "kit/shell.h"
#include "kit/store_steps.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

// The lines a successful store prints for files in image order.
std::string storeReport(const std::vector<rescatImageFile>& files, std::uint32_t arrSize) {
  std::string text;
  for (const rescatImageFile& file : files) {
    text += "\"" + file.name + "\", size = " + std::to_string(file.bytes.size()) + "\n";
  }
  const std::uint64_t total = rescatImageBytes(files);
  text += "totalBytes = " + std::to_string(total) + ", arrSize = " + std::to_string(total / 4) +
          " File=" + std::to_string(files.size()) + "\n";
  text += "totalBytes rsvd = " + std::to_string(4 * std::uint64_t{arrSize}) +
          ", arrSize rsvd =" + std::to_string(arrSize) +
          ", Files rsvd = " + std::to_string(files.size()) + "\n";
  return text;
}

// The layout's own examples, and names whose order the lookup decides, each
// stored by the built program into a library made for exactly these files.
TEST(StoreTest, WritesRecordsNamesAndDataExactlyWhereTheLayoutSays) {
  struct layoutCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> tree;  // path, bytes
    std::string list;
    std::vector<rescatImageFile> image;  // in image order
  };
  const std::vector<layoutCase> cases = {
      {"one file", {{"a/b.msb", "12345"}}, "a\\b.msb", {{"a\\b.msb", "12345"}}},
      {"an empty file",
       {{"x.nlb", ""}, {"y.msb", "123456789"}},
       "y.msb x.nlb",
       {{"x.nlb", ""}, {"y.msb", "123456789"}}},
      {"no files", {}, "none*", {}},
      {"case does not count",
       {{"B.msb", "b"}, {"a.msb", "aa"}, {"_c.msb", "ccc"}},
       "*.msb",
       {{"_c.msb", "ccc"}, {"a.msb", "aa"}, {"B.msb", "b"}}},
      {"backslash before underscore",
       {{"m_a.msb", "u"}, {"m/a.msb", "s"}},
       "m_a.msb m\\a.msb",
       {{"m\\a.msb", "s"}, {"m_a.msb", "u"}}},
      {"the same file twice, and one of several chunks",
       {{"big.dat", rescatFiller(5000, 3)}, {"s.msb", "s"}},
       "s.msb big.dat s.msb",
       {{"big.dat", rescatFiller(5000, 3)}, {"s.msb", "s"}, {"s.msb", "s"}}},
  };
  for (const layoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatTempDir dir;
    for (const auto& [path, bytes] : c.tree) {
      dir.write(path, bytes);
    }
    const rescatLibraryShape shape = rescatShapeFor(c.image);
    const std::string before = rescatLibraryFile(shape);
    dir.write("lib.so", before);
    const rescatRunResult run = rescatRunBinary({"-s", "lib.so", c.list, ".msb"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, storeReport(c.image, shape.arrSize));
    // A list that catalogs nothing is stored as such, and warned of.
    EXPECT_EQ(run.err, c.image.empty() ? "rescat: warning: " + c.list + " catalogs no file\n" : "");
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(dir.path / "lib.so"),
                                rescatStoredLibrary(before, RESCAT_ARRAY_AT, c.image)));
  }
}

// The layout's figures for its first two examples, spelled out.
TEST(StoreTest, TheLayoutExamplesByNumber) {
  const rescatTempDir dir;
  dir.write("x.nlb", "");
  dir.write("y.msb", "123456789");
  dir.write("lib.so", rescatLibraryFile({hostLibVersion(), 2, 24}));
  ASSERT_EQ(rescatRunBinary({"-s", "lib.so", "x.nlb y.msb"}, dir.path).status, 0);
  const std::string bytes = rescatReadFile(dir.path / "lib.so");
  auto at = [&](std::size_t position) {
    return rescatGetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + RESCAT_ARRAY_AT +
                         position);
  };
  EXPECT_EQ(at(20), at(16)) << "the store version is the create version";
  EXPECT_EQ(std::vector<std::uint32_t>({at(32), at(36), at(40), at(44)}),
            std::vector<std::uint32_t>({48, 32, 0, 0}));
  EXPECT_EQ(std::vector<std::uint32_t>({at(48), at(52), at(56), at(60)}),
            std::vector<std::uint32_t>({48, 38, 9, 0}));
  EXPECT_EQ(bytes.substr(RESCAT_ARRAY_AT + 64, 12), std::string("x.nlb\0y.msb\0", 12));
  EXPECT_EQ(bytes.substr(RESCAT_ARRAY_AT + 80, 9), "123456789");
}

// An array may end the library file: its last byte is the file's last.
TEST(StoreTest, AnArrayThatEndsTheFileIsStored) {
  const rescatTempDir dir;
  dir.write("a.msb", "hello");
  const std::vector<rescatImageFile> files = {{"a.msb", "hello"}};
  const std::string before =
      rescatLibraryBytes(rescatShapeFor(files), rescatLibraryHead(), "", RESCAT_OLD_BYTE);
  dir.write("lib.so", before);
  const rescatRunResult run = rescatRunBinary({"-s", "lib.so", "a.msb"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(dir.path / "lib.so"),
                              rescatStoredLibrary(before, RESCAT_ARRAY_AT, files)));
}

TEST(StoreTest, StoringAgainGivesTheSameBytesAndTakesDataChangedWithinItsRounding) {
  const rescatTempDir dir;
  dir.write("d/a.msb", "hello");
  dir.write("d/b.msb", rescatFiller(3000));
  const std::vector<rescatImageFile> files = {{"d/a.msb", "hello"},
                                              {"d/b.msb", rescatFiller(3000)}};
  const std::string before = rescatLibraryFile(rescatShapeFor(files));
  dir.write("lib.so", before);
  const std::vector<std::string> args = {"-s", "lib.so", "d/"};
  ASSERT_EQ(rescatRunBinary(args, dir.path).status, 0);
  const std::string once = rescatReadFile(dir.path / "lib.so");
  EXPECT_TRUE(rescatSameBytes(once, rescatStoredLibrary(before, RESCAT_ARRAY_AT, files)));
  ASSERT_EQ(rescatRunBinary(args, dir.path).status, 0);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(dir.path / "lib.so"), once));

  // 5 bytes grown to 8 still fit the 8 that were reserved.
  dir.write("d/a.msb", "goodbye!");
  const rescatRunResult again = rescatRunBinary(args, dir.path);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(rescatSameBytes(
      rescatReadFile(dir.path / "lib.so"),
      rescatStoredLibrary(before, RESCAT_ARRAY_AT,
                          {{"d/a.msb", "goodbye!"}, {"d/b.msb", rescatFiller(3000)}})));
}

// The two long messages reach standard output first, then standard error,
// then the hint that says what to rebuild.
TEST(StoreTest, AMismatchIsToldOnBothStreamsInThatOrder) {
  const rescatTempDir dir;
  dir.write("a.msb", "a");
  dir.write("lib.so", rescatLibraryFile({hostLibVersion(), 2, 64}));
  const rescatShellResult run =
      rescatShell("cd " + rescatShellQuote(dir.path.string()) + " && " +
                  rescatShellQuote(rescatBinary().string()) + " -s lib.so a.msb 2>&1");
  const std::string message = rescatCountMessage(2, 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, message + message +
                            "rescat: hint: the files differ from those `rescat -c` sized the array "
                            "for: run `rescat -c` again and rebuild the library, then "
                            "`rescat -s`\n");
}

// --- Failures, in this process -------------------------------------------

// The tree of the failure cases: a file of one chunk, one of two, an empty
// one, and a library made for them.
struct failureTree {
  failureTree() {
    dir.write("d/a.msb", "hello");
    dir.write("d/b.msb", rescatFiller(3000, 4));
    dir.write("d/c.msb", "");
  }
  std::string root() const { return dir.path.string(); }
  std::vector<rescatImageFile> files() const {
    return {{root() + "/d/a.msb", "hello"},
            {root() + "/d/b.msb", rescatFiller(3000, 4)},
            {root() + "/d/c.msb", ""}};
  }
  std::string library() const { return root() + "/lib.so"; }

  rescatTempDir dir;
};

// How much of the library a failure may have changed: nothing; the array
// but its header and records; the array but its header.
enum class libraryAfter { unchanged, insideArray, beforeTheVersion };

struct failureCase {
  const char* name;
  std::vector<hostFault> faults;
  std::string expected;  // standard output; T stands for the tree's directory
  libraryAfter after = libraryAfter::unchanged;
  bool alsoOnStderr = false;
  std::string hints = {};  // the hint lines after the messages on standard error
};

// text with the tree's directory written T.
std::string withTree(const std::string& text, const std::string& root) {
  return rescatReplaceAll(text, root, "T");
}

void expectFailure(const failureCase& c, const failureTree& tree, const std::string& before,
                   const std::vector<std::string>& args, std::uint32_t arrSize) {
  SCOPED_TRACE(c.name);
  tree.dir.write("lib.so", before);
  hostSeam seam;
  seam.faults_hostSeam = c.faults;
  const rescatRunResult run = rescatRunInProcess(args, seam);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(withTree(run.out, tree.root()), c.expected);
  EXPECT_EQ(withTree(run.err, tree.root()),
            (c.alsoOnStderr ? withTree(run.out, tree.root()) : "") + c.hints);
  const std::string after = rescatReadFile(tree.library());
  ASSERT_EQ(after.size(), before.size());
  if (c.after == libraryAfter::unchanged) {
    EXPECT_TRUE(rescatSameBytes(after, before)) << "the library changed";
    return;
  }
  const std::size_t end = RESCAT_ARRAY_AT + 4 * std::size_t{arrSize};
  // The header whole, the store version included: a stopped store never
  // leaves an image that passes for a stored one.
  EXPECT_TRUE(rescatSameBytes(after.substr(0, RESCAT_ARRAY_AT + 32),
                              before.substr(0, RESCAT_ARRAY_AT + 32)));
  if (c.after == libraryAfter::insideArray) {
    EXPECT_TRUE(rescatSameBytes(after.substr(RESCAT_ARRAY_AT + 32, 16 * 3),
                                before.substr(RESCAT_ARRAY_AT + 32, 16 * 3)))
        << "the records changed before every file was stored";
  }
  EXPECT_TRUE(rescatSameBytes(after.substr(end), before.substr(end)))
      << "a byte after the array changed";
}

TEST(StoreTest, EveryFailedStepSaysWhyAndWritesNothingOutsideTheArray) {
  const failureTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  const rescatLibraryShape shape = rescatShapeFor(files);
  const std::string before = rescatLibraryFile(shape);
  const rescatImagePlaces places = rescatPlacesOf(files);
  const std::uint64_t records = RESCAT_ARRAY_AT + 32;
  auto at = [&](std::uint64_t offset) { return std::to_string(records + offset); };
  const std::string lineA = "\"T/d/a.msb\", size = 5\n";
  const std::string lines = lineA + "\"T/d/b.msb\", size = 3000\n\"T/d/c.msb\", size = 0\n" +
                            "totalBytes = " + std::to_string(rescatImageBytes(files)) +
                            ", arrSize = " + std::to_string(shape.arrSize) + " File=3\n" +
                            "totalBytes rsvd = " + std::to_string(rescatImageBytes(files)) +
                            ", arrSize rsvd =" + std::to_string(shape.arrSize) +
                            ", Files rsvd = 3\n";
  const auto inside = libraryAfter::insideArray;

  // The calls of a clean run: the library is opened first and read in one
  // chunk; the names are written together, then a's bytes with one write
  // and b's with two (its first chunk, the last whole one in front of the
  // array's end, and then the rest; c has none), then the records, then the
  // version; a data file is read once per write (c's read gives its end) and
  // closed in name order, the library closed last.  A failed name write
  // names the first name it held.
  const std::vector<failureCase> cases = {
      {"no memory for the catalog",
       {hostSeamFault(hostCall::memAlloc, 1)},
       "Error: SlmMalloc failed in rescatStore\n"},
      {"the library cannot be locked",
       {rescatPlannedFailure(hostCall::fileLock, 1, "fcntl")},
       "Error: Cannot lock the target file T/lib.so\n" + rescatPlannedLines("fcntl")},
      {"its size cannot be had",
       {rescatPlannedFailure(hostCall::fileSize, 1, "fstat")},
       "Error: Cannot get the size of T/lib.so\n" + rescatPlannedLines("fstat")},
      {"a file that cannot be read",
       {rescatPlannedFailure(hostCall::fileAccess, 2, "access")},
       "Error: Cannot open file T/d/b.msb\n" + rescatPlannedLines("access")},
      // The search reads the library to its end, behind its array, for
      // another: one seek, then the reads of the tail.
      {"no seek behind the array",
       {rescatPlannedFailure(hostCall::fileSeek, 1, "lseek")},
       "Error: Cannot read the target file T/lib.so\n" + rescatPlannedLines("lseek")},
      {"a read behind the array fails",
       {rescatPlannedFailure(hostCall::fileRead, 2, "read")},
       "Error: Cannot read the target file T/lib.so\n" + rescatPlannedLines("read")},
      {"no seek to the names",
       {rescatPlannedFailure(hostCall::fileSeek, 2, "lseek")},
       "Error: Cannot seek to " + at(places.name[0]) + " in target file\n" +
           rescatPlannedLines("lseek")},
      {"a name that cannot be written",
       {rescatPlannedFailure(hostCall::fileWrite, 1, "write")},
       "Error: Cannot write name of T/d/a.msb in the target file\n" + rescatPlannedLines("write"),
       inside},
      {"no seek to the files' data",
       {rescatPlannedFailure(hostCall::fileSeek, 3, "lseek")},
       "Error: Cannot seek to " + at(places.data[0]) + " in target file\n" +
           rescatPlannedLines("lseek"),
       inside},
      {"a data file that cannot be opened",
       {rescatPlannedFailure(hostCall::fileOpen, 3, "open")},
       lineA + "Error: Cannot read file T/d/b.msb\n" + rescatPlannedLines("open"),
       inside},
      {"a data file whose read fails",
       {rescatPlannedFailure(hostCall::fileRead, 5, "read")},
       lineA + "Error: Cannot read file T/d/b.msb\n" + rescatPlannedLines("read"),
       inside},
      {"the zeros after a file that cannot be written",
       {rescatPlannedFailure(hostCall::fileWrite, 3, "write")},
       "Error: Cannot write T/d/a.msb in the target file\n" + rescatPlannedLines("write"),
       inside},
      {"a chunk that cannot be written",
       {rescatPlannedFailure(hostCall::fileWrite, 4, "write")},
       lineA + "Error: Cannot write T/d/b.msb in the target file\n" + rescatPlannedLines("write"),
       inside},
      {"no seek to the records",
       {rescatPlannedFailure(hostCall::fileSeek, 4, "lseek")},
       lines + "Error: Cannot seek to " + at(0) + " in target file\n" + rescatPlannedLines("lseek"),
       inside},
      {"the records cannot be written",
       {rescatPlannedFailure(hostCall::fileWrite, 6, "write")},
       lines + "Error: Cannot write header in the target file\n" + rescatPlannedLines("write"),
       inside},
      {"no seek to the version",
       {rescatPlannedFailure(hostCall::fileSeek, 5, "lseek")},
       lines + "Error: Cannot seek to vsn offset " + std::to_string(RESCAT_ARRAY_AT + 20) +
           " in file\n" + rescatPlannedLines("lseek"),
       libraryAfter::beforeTheVersion},
      {"the version cannot be written",
       {rescatPlannedFailure(hostCall::fileWrite, 7, "write")},
       lines + "Error: Cannot write versin in the target file\n" + rescatPlannedLines("write"),
       libraryAfter::beforeTheVersion},
  };
  const std::vector<std::string> args = {"rescat", "-s", tree.library(), tree.root() + "/d/"};
  for (const failureCase& c : cases) {
    expectFailure(c, tree, before, args, shape.arrSize);
  }

  // A close that reports a lost write comes after the records: only the
  // array may differ from what it was.
  tree.dir.write("lib.so", before);
  hostSeam seam;
  seam.faults_hostSeam = {rescatPlannedFailure(hostCall::fileClose, 4, "close")};
  const rescatRunResult closed = rescatRunInProcess(args, seam);
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(withTree(closed.out, tree.root()),
            lines + "Error: Cannot close the target file T/lib.so\n" + rescatPlannedLines("close"));
  const std::string after = rescatReadFile(tree.library());
  EXPECT_TRUE(rescatSameBytes(after.substr(0, RESCAT_ARRAY_AT), before.substr(0, RESCAT_ARRAY_AT)));
  EXPECT_TRUE(rescatSameBytes(after.substr(RESCAT_ARRAY_AT + rescatImageBytes(files)),
                              before.substr(RESCAT_ARRAY_AT + rescatImageBytes(files))));
}

// Everything that can be known before the first write is checked before it:
// these leave the library byte for byte as it was.
TEST(StoreTest, WhatCanBeKnownBeforeWritingLeavesTheLibraryUnchanged) {
  const failureTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  const rescatLibraryShape shape = rescatShapeFor(files);
  const std::uint64_t dataB =
      32 + rescatPlacesOf(files).data[1];  // b's first byte, from the marker
  const std::string T = tree.root();
  const std::string version = "this=" + rescatHex(hostLibVersion());
  struct shapeCase {
    failureCase failure;
    std::string library;
  };
  const std::uint32_t shortByOneChunk = static_cast<std::uint32_t>((dataB + 1000) / 4);
  const std::uint32_t namesOnly = (32 + 48) / 4 + 1;
  const std::string markerHint =
      "rescat: hint: T/lib.so holds no array reserved by `rescat -c`: it was not linked from the "
      "source that `rescat -c` wrote, or it is not the library that the build made\n";
  const std::string rebuildHint =
      "rescat: hint: the files differ from those `rescat -c` sized the array for: run `rescat -c` "
      "again and rebuild the library, then `rescat -s`\n";
  // b's 3000 bytes, and the room the array has for them.
  const auto spaceHint = [&](std::uint32_t arrSize) {
    return "rescat: hint: T/d/b.msb has 3000 bytes, but the array has room for " +
           std::to_string(4 * std::uint64_t{arrSize} - dataB) +
           " bytes of it; it is the first file in the image's order that finds no room, which "
           "need not be the file that grew\n" +
           rebuildHint;
  };
  const std::vector<shapeCase> cases = {
      {{"no marker",
        {},
        "Error: marker not found in T/lib.so\nError: version mismatch actual=0 " + version +
            " in rescatStore\n",
        libraryAfter::unchanged,
        false,
        markerHint},
       rescatLibraryHead() + rescatLibraryTail()},
      {{"no marker, and a client library whose version is 0",
        {rescatAnswering(hostCall::libVersion, 1, 0, 0)},
        "Error: marker not found in T/lib.so\n",
        libraryAfter::unchanged,
        false,
        markerHint},
       rescatLibraryHead() + rescatLibraryTail()},
      {{"another version",
        {},
        "Error: version mismatch actual=2000000 " + version + " in rescatStore\n"},
       rescatLibraryFile({0x02000000, 3, shape.arrSize})},
      {{"a file more than reserved",
        {},
        rescatCountMessage(2, 3),
        libraryAfter::unchanged,
        true,
        rebuildHint},
       rescatLibraryFile({hostLibVersion(), 2, shape.arrSize})},
      {{"a file fewer than reserved",
        {},
        rescatCountMessage(4, 3),
        libraryAfter::unchanged,
        true,
        rebuildHint},
       rescatLibraryFile({hostLibVersion(), 4, shape.arrSize})},
      {{"the last chunk does not fit",
        {},
        rescatSpaceMessage(shape.arrSize - 2, dataB + 3000),
        libraryAfter::unchanged,
        true,
        spaceHint(shape.arrSize - 2)},
       rescatLibraryFile({hostLibVersion(), 3, shape.arrSize - 2})},
      {{"the first chunk does not fit",
        {},
        rescatSpaceMessage(shortByOneChunk, dataB + 2048),
        libraryAfter::unchanged,
        true,
        spaceHint(shortByOneChunk)},
       rescatLibraryFile({hostLibVersion(), 3, shortByOneChunk})},
      {{"the names do not fit",
        {},
        "Error: Insufficient space to store names: the 3 names need " +
            std::to_string(32 + 48 + 3 * (T.size() + 9)) +
            " bytes of the array, which holds 84. Rerun both phases (rescat -c, then rescat -s) "
            "on the same files.\n",
        libraryAfter::unchanged,
        true,
        rebuildHint},
       rescatLibraryFile({hostLibVersion(), 3, namesOnly})},
      {{"an array past the end of the file",
        {},
        "Error: The array in T/lib.so runs past the end of the file: " +
            std::to_string(4 * shape.arrSize) + " bytes from 100, but the file has " +
            std::to_string(RESCAT_ARRAY_AT + 4 * shape.arrSize - 1) + " bytes\n"},
       rescatLibraryFile(shape).substr(0, RESCAT_ARRAY_AT + 4 * shape.arrSize - 1)},
      {{"an array smaller than its header",
        {},
        "Error: The header in T/lib.so gives an array of 7 words, which no image has\n"},
       rescatLibraryHead() + rescatMarkerBytes() + rescatWordBytes(hostLibVersion()) +
           rescatWordBytes(0) + rescatWordBytes(3) + rescatWordBytes(7) + rescatLibraryTail()},
  };
  const std::vector<std::string> args = {"rescat", "-s", tree.library(), T + "/d/"};
  for (const shapeCase& c : cases) {
    expectFailure(c.failure, tree, c.library, args, 0);
  }
}

TEST(StoreTest, ArgumentsAndAMissingLibrary) {
  const failureTree tree;
  const std::string longText(RESCAT_MAX_FILENAME, 'x');
  struct argumentCase {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<argumentCase> cases = {
      {{"rescat", "-s", "lib.so"}, "Error: too few arguments (argc >= 4 does not hold)\n"},
      {{"rescat", "-s", longText, "d/"},
       "Error: the library file name is too long (strlen(argv[2]) < 8192 does not hold)\n"},
      {{"rescat", "-s", "lib.so", longText},
       "Error: the directory list is too long (strlen(argv[3]) < 8192 does not hold)\n"},
      {{"rescat", "-s", "lib.so", "d/", longText},
       "Error: the extension list is too long (strlen(argv[4]) < 8192 does not hold)\n"},
      // No library: what follows argv[4] is not read.
      {{"rescat", "-s", tree.library(), tree.root() + "/d/", ".msb", longText},
       "Error: can't write to T/lib.so\nZEN-27300: open failed, " + RESCAT_NO_SUCH_FILE +
           "\nZEN-27301: "},
  };
  for (const argumentCase& c : cases) {
    const rescatRunResult run = rescatRunInProcess(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withTree(run.out, tree.root()).substr(0, c.expected.size()), c.expected);
    // Arguments after the extension list are read by nobody, and warned of.
    EXPECT_EQ(run.err, c.args.size() > 5 ? "rescat: warning: 1 argument after \".msb\" is "
                                           "ignored; quote each list as one argument\n"
                                         : "");
  }
}

// --- Two stores into one library ------------------------------------------

#ifdef __linux__
// The word of a lock's line that names its file, device and inode
// ("fe:00:1234"), as /proc/locks and a descriptor's fdinfo both give it:
// "1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0 EOF", a waiter with "->"
// after the number.  Empty when the line names none.
std::string lockedFileIn(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (std::count(word.begin(), word.end(), ':') == 2) {
      return word;
    }
  }
  return {};
}

// The file that the lock held through descriptor fd is on, as the system
// names it; empty when fd holds no lock.
std::string lockedFileOf(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("lock:")) {
      return lockedFileIn(line);
    }
  }
  return {};
}

// Whether anybody waits for a lock on file.
bool somebodyWaitsFor(const std::string& file) {
  std::ifstream list("/proc/locks");
  std::string line;
  while (std::getline(list, line)) {
    if (line.find(" -> ") != std::string::npos && lockedFileIn(line) == file) {
      return true;
    }
  }
  return false;
}
#endif

// A store waits for the lock of whoever holds the library, and reads it only
// once that is gone: here the test holds it, with a write of its own, while
// the built program runs, and lets it go once the system shows the store
// waiting for it.  A store that does not wait is never seen waiting: it
// ends, one way or the other, while the lock is held.  The test's lock is
// taken with the system's own calls, as another program's would be, so that
// it holds whatever the tool's lock does.
TEST(StoreTest, AStoreWaitsUntilTheLibraryIsNoLongerLocked) {
#ifndef __linux__
  GTEST_SKIP() << "the system does not show who waits for a lock (/proc/locks)";
#else
  const failureTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  const std::string before = rescatLibraryFile(rescatShapeFor(files));
  tree.dir.write("lib.so", before);

  const int holder = open(tree.library().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
  const std::string locked = lockedFileOf(holder);
  ASSERT_NE(locked, "") << "the system does not show the test's own lock";

  std::atomic<bool> done = false;
  rescatRunResult run{};
  std::thread store([&] {
    run = rescatRunBinary({"-s", "lib.so", "d/"}, tree.dir.path);
    done = true;
  });
  bool waited = false;
  while (!waited && !done) {
    waited = somebodyWaitsFor(locked);
    std::this_thread::yield();
  }
  const std::string whileLocked = rescatReadFile(tree.library());
  // The holder's own write, which the store must not interleave with.
  const bool written = pwrite(holder, "held", 4, RESCAT_ARRAY_AT + 40) == 4;
  close(holder);
  store.join();

  ASSERT_TRUE(written);
  EXPECT_TRUE(waited) << "the store ended while the lock was held:\n" << run.out << run.err;
  EXPECT_TRUE(rescatSameBytes(whileLocked, before)) << "the store wrote while the lock was held";
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<rescatImageFile> relative = files;
  for (rescatImageFile& file : relative) {
    file.name = "d/" + file.name.substr(file.name.rfind('/') + 1);
  }
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(tree.library()),
                              rescatStoredLibrary(before, RESCAT_ARRAY_AT, relative)));
#endif
}

// --- The copy's own check, for a file that grows during the run ----------

// A marker for a library whose array holds capacity bytes, with the data
// step run directly on a file larger than that: the chunks that fit are
// written, the first that would not is refused, and nothing lands past the
// array.
TEST(StoreTest, TheCopyRefusesTheFirstChunkThatWouldEndPastTheArray) {
  const rescatTempDir dir;
  const std::string data = rescatFiller(5000, 5);
  const std::string path = dir.write("grown.msb", data).string();
  const std::uint32_t arrSize = (32 + 16 + 16 + 3000) / 4;
  const std::string before = rescatLibraryFile({hostLibVersion(), 1, arrSize});
  const std::string library = dir.write("lib.so", before).string();

  const rescatNameCatalog files({path});
  std::uint32_t order[1] = {0};
  rescatFR records[1] = {};
  hostSeam seam;
  const rescatStepResult step = rescatRunStep(seam, [&] {
    rescatMarker marker;
    if (const int status = rescatFindMarkerStep(library.c_str(), &marker); status != 0) {
      return status;
    }
    return rescatStoreDataStep(marker, 16 + 16, files.catalog, order, records);
  });
  const std::string& out = step.out;

  EXPECT_EQ(step.status, 1);
  const std::string storing = "storing: " + std::to_string(32 + 32 + 4096) + " phase";
  EXPECT_NE(out.find("reserved: " + std::to_string(arrSize) + " " + storing), std::string::npos)
      << out;
  EXPECT_TRUE(step.err.starts_with(out + "rescat: hint: " + path + " has ")) << step.err;
  std::string expected = before;
  expected.replace(RESCAT_ARRAY_AT + 64, 2048, data.substr(0, 2048));
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), expected));
}

// Sizes are added in 64 bits: a file of nearly 4 GiB cannot wrap past the
// space check into a small number that seems to fit.
TEST(StoreTest, ASizeNearFourGigabytesDoesNotWrapPastTheSpaceCheck) {
  const rescatNameCatalog files({"a", "b"});
  files.catalog->size_rescatCatalog[0] = 0xFFFFFFF0u;
  files.catalog->size_rescatCatalog[1] = 16;
  const std::uint32_t order[2] = {0, 1};
  rescatMarker marker;
  marker.found_rescatMarker = true;
  marker.numFiles_rescatMarker = 2;
  marker.arrSize_rescatMarker = 0x3FFFFFFE;  // the largest image there is
  hostSeam seam;
  const rescatStepResult step =
      rescatRunStep(seam, [&] { return rescatCheckFitStep(marker, files.catalog, order); });
  const std::string& out = step.out;
  EXPECT_EQ(step.status, 1);
  // The data starts 40 bytes after SrcOff; the last chunk of a would end
  // 72 + 0xFFFFFFF0 bytes from the marker.
  EXPECT_EQ(out.rfind("Error: Insufficient space to store data: reserved: 1073741822 storing: "
                      "4294967352 phase",
                      0),
            0u)
      << out;
}

}  // namespace
