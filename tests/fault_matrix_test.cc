// Every failure the tool reports, in one table: for each way a run can go
// wrong, how it is made to happen (real files, or a host call that the test
// seam fails) and everything the user is left with: standard output,
// standard error, the exit status and, for -s, the library file's bytes.
//
// The rows follow the tool's own order: the command line, memory, the walk,
// the create phase, the store phase before its first write and after it,
// and the report.  Each row is a test of its own, named by the row, which
// runs in a fresh copy of one small tree:
//   rescat_tests --gtest_filter='FaultMatrix/*StoreNoMarker*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "host/host_error.h"
#include "host/host_seam.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "kit/faults.h"
#include "kit/platform_texts.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/golden.h"
#include "support/library_file.h"

namespace {

namespace fs = std::filesystem;

// Stands for the tree's directory in arguments, environment values and
// expected texts.
constexpr std::string_view TREE = "$T";

// --- Where a fault is planned --------------------------------------------

// Which call a fault hits.  Counts from the start of the run are used only
// for calls whose number does not depend on how the store batches its
// reads and writes (opens, locks, access checks); every other place is
// found relative to such a call, in the seam log of a clean run of the row.
enum class placeFrom { start, afterAnchor, beforeAnchor, end };

struct matrixFault {
  hostFault fault;  // its nth_hostFault is resolved from the place below
  placeFrom from = placeFrom::start;
  int nth = 1;  // the nth call counted from the place (backwards before the anchor or the end)
  hostCall anchor = hostCall::count_hostCall;
  int anchorNth = 1;  // -1: the anchor's last call
};

matrixFault failing(hostCall call, int nth, const char* detail,
                    std::int32_t code = HOST_ERROR_SYSTEM) {
  matrixFault planned{rescatPlannedFailure(call, nth, detail, code)};
  planned.nth = nth;
  return planned;
}

// The same for call nth and every one after it.
matrixFault failingEvery(hostCall call, int nth, const char* detail) {
  matrixFault planned = failing(call, nth, detail);
  planned.fault.times_hostFault = 0;
  return planned;
}

matrixFault failingNear(placeFrom from, hostCall call, int nth, hostCall anchor, int anchorNth,
                        const char* detail) {
  matrixFault planned = failing(call, nth, detail);
  planned.from = from;
  planned.anchor = anchor;
  planned.anchorNth = anchorNth;
  return planned;
}

matrixFault failingAfter(hostCall call, int nth, hostCall anchor, int anchorNth,
                         const char* detail) {
  return failingNear(placeFrom::afterAnchor, call, nth, anchor, anchorNth, detail);
}

matrixFault failingBefore(hostCall call, int nth, hostCall anchor, int anchorNth,
                          const char* detail) {
  return failingNear(placeFrom::beforeAnchor, call, nth, anchor, anchorNth, detail);
}

matrixFault failingLast(hostCall call, const char* detail) {
  return failingNear(placeFrom::end, call, 1, hostCall::count_hostCall, 0, detail);
}

// An answer in place of the system's, for calls nth to nth + times - 1.
matrixFault answering(hostCall call, int nth, std::int64_t result, int times = 1) {
  return {rescatAnswering(call, nth, result, times)};
}

// A located time zone file of 10 bytes in place of the system's.
matrixFault locating(int nth, const std::string& path) {
  return {rescatLocating(nth, path, 10)};
}

// The positions in log of every call of call in [from, to).
std::vector<std::size_t> positionsOf(const std::vector<hostCall>& log, hostCall call,
                                     std::size_t from, std::size_t to) {
  std::vector<std::size_t> positions;
  for (std::size_t i = from; i < to; ++i) {
    if (log[i] == call) {
      positions.push_back(i);
    }
  }
  return positions;
}

// The fault with its call counted from the start of the run, as the seam
// counts; a place the clean run does not have fails the row.
hostFault resolve(const matrixFault& planned, const std::vector<hostCall>& log) {
  hostFault fault = planned.fault;
  std::size_t from = 0;
  std::size_t to = log.size();
  if (planned.from == placeFrom::afterAnchor || planned.from == placeFrom::beforeAnchor) {
    const std::vector<std::size_t> anchors = positionsOf(log, planned.anchor, 0, log.size());
    const std::size_t which =
        planned.anchorNth < 0 ? anchors.size() : static_cast<std::size_t>(planned.anchorNth);
    if (which == 0 || which > anchors.size()) {
      ADD_FAILURE() << "the clean run has no " << hostCallName(planned.anchor) << " call "
                    << planned.anchorNth;
      fault.nth_hostFault = 1 << 30;
      return fault;
    }
    if (planned.from == placeFrom::afterAnchor) {
      from = anchors[which - 1] + 1;
    } else {
      to = anchors[which - 1];
    }
  }
  const std::vector<std::size_t> calls = positionsOf(log, fault.call_hostFault, from, to);
  const auto nth = static_cast<std::size_t>(planned.nth);
  if (nth == 0 || nth > calls.size()) {
    ADD_FAILURE() << "the clean run has no such " << hostCallName(fault.call_hostFault) << " call";
    fault.nth_hostFault = 1 << 30;
    return fault;
  }
  const bool backwards = planned.from == placeFrom::beforeAnchor || planned.from == placeFrom::end;
  const std::size_t at = backwards ? calls[calls.size() - nth] : calls[nth - 1];
  fault.nth_hostFault = static_cast<int>(positionsOf(log, fault.call_hostFault, 0, at + 1).size());
  return fault;
}

// --- The rows ------------------------------------------------------------

enum class runAs { inProcess, program };

// Where the row's messages go.
enum class streams { out, outThenErr, err };

// What a failed -s may leave of the library file.
enum class libraryAfter { notChecked, unchanged, insideArray };

using libraryMaker = std::function<std::string(const std::vector<rescatImageFile>&)>;

struct matrixRow {
  const char* name = "";  // the test's: letters, digits and '_'
  runAs how = runAs::inProcess;
  std::vector<std::string> args = {};  // from argv[1] on
  std::string expected = {};           // the whole of the row's stream(s)
  const char* golden = nullptr;        // the golden file that holds expected instead
  int status = 1;
  streams to = streams::out;
  // The hint and warning lines that follow the messages on standard error.
  std::string hints = {};
  std::vector<matrixFault> faults = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  // The library file lib.so for the tree's files as the run names them.
  libraryMaker library = {};
  libraryAfter after = libraryAfter::notChecked;
  std::function<void(const fs::path&)> setup = {};
  // -c: the expected text is a warning, and a whole generated source follows.
  bool sourceFollows = false;
  // false: a row that a Windows build under test cannot make happen (a
  // command line of 8192 bytes through cmd, a FIFO, a symbolic link), or
  // whose record lines are the POSIX host's own texts; host_win32_test
  // checks the Windows host's.
  bool onWindows = true;
};

// GoogleTest names a failing row by its name, instead of dumping its bytes.
void PrintTo(const matrixRow& row, std::ostream* out) {
  *out << row.name;
}

// The tree of every row: three data files below d (one of one chunk, one of
// two, one empty), a product home with both time zone files, and a home
// that holds only the small one.
void makeTree(const rescatTempDir& scratch) {
  scratch.write("t/d/a.msb", "hello");
  scratch.write("t/d/b.msb", rescatFiller(3000, 4));
  scratch.write("t/d/c.msb", "");
  rescatProductHome(scratch.path / "t/home");
  scratch.write("t/half/zencore/zoneinfo/tzsmall.dat", "small");
}

std::vector<rescatImageFile> treeFiles(const std::string& prefix) {
  return {{prefix + "d/a.msb", "hello"},
          {prefix + "d/b.msb", rescatFiller(3000, 4)},
          {prefix + "d/c.msb", ""}};
}

// Library files as the store tests make them (support/library_file.h): the
// array at RESCAT_ARRAY_AT, between bytes of their own.
std::string libraryOf(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return rescatLibraryFile({version, numFiles, arrSize});
}

std::string madeFor(const std::vector<rescatImageFile>& files) {
  return rescatLibraryFile(rescatShapeFor(files));
}

// The library made for files with 64 bytes of headroom, as RESCAT_HEADROOM=64
// reserves them at -c.
std::string roomyFor(const std::vector<rescatImageFile>& files) {
  rescatLibraryShape shape = rescatShapeFor(files);
  shape.arrSize += 64 / 4;
  return rescatLibraryFile(shape);
}

libraryMaker withHeader(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return [=](const std::vector<rescatImageFile>&) { return libraryOf(version, numFiles, arrSize); };
}

// The rows; root is the tree's directory, for the figures that depend on
// the length of its paths.
std::vector<matrixRow> matrixRows(const std::string& root) {
  const auto in = runAs::inProcess;
  const auto program = runAs::program;
  const auto inside = libraryAfter::insideArray;
  const auto unchanged = libraryAfter::unchanged;
  const std::string tooLong(RESCAT_MAX_FILENAME, 'x');
  const std::string list = "$T/d/*.msb";
  const std::string store = "$T/d/";
  const std::string library = "$T/lib.so";
  const std::vector<std::pair<std::string, std::string>> home = {{"ZENTRA_HOME", "$T/home"}};
  const std::string versions = " this=" + rescatHex(hostLibVersion()) + " in rescatStore\n";

  // The in-process store's figures: three names of root + "/d/x.msb".
  const std::vector<rescatImageFile> files = treeFiles(root + "/");
  const std::uint64_t records = RESCAT_ARRAY_AT + 32;
  const std::uint64_t dataStart =
      16 * 3 + rescatRoundUp8(3 * (root.size() + std::string_view("/d/a.msb").size() + 1));
  const std::string progressA = "\"$T/d/a.msb\", size = 5\n";
  const std::uint64_t total = rescatImageBytes(files);
  const std::string progress =
      progressA + "\"$T/d/b.msb\", size = 3000\n\"$T/d/c.msb\", size = 0\n" +
      "totalBytes = " + std::to_string(total) + ", arrSize = " + std::to_string(total / 4) +
      " File=3\ntotalBytes rsvd = " + std::to_string(total) +
      ", arrSize rsvd =" + std::to_string(total / 4) + ", Files rsvd = 3\n";
  const auto position = [&](std::uint64_t offset) { return std::to_string(records + offset); };

  // The program's store names its files d/a.msb, d/b.msb, d/c.msb: records
  // 48 bytes, names 24, a at 72, b at 80 and c at 3080 from SrcOff, so the
  // image takes 3112 bytes, 778 words.
  const std::uint32_t words = 778;
  const std::string cutShort =
      libraryOf(hostLibVersion(), 3, words).substr(0, RESCAT_ARRAY_AT + 3111);

  // The create phase's limit, passed by the same names when two of the
  // files say 2 GiB - 1 bytes.
  const std::uint64_t needed = 32 + dataStart + 2 * rescatRoundUp8(0x7FFFFFFF);

  const std::string head = rescatReportHead();
  const std::string homeLine = "Operating in ZENTRA_HOME environment.\n\n";
  const std::string hint =
      "Make sure to specify a fully qualified and valid Zentra time zone file.\n";

  const auto openCall = hostCall::fileOpen;
  // A state that cannot be written: the store's lines, then a warning.
  const std::string stateWarning =
      "rescat: warning: Cannot write the store's state $T/lib.state\n"
      "rescat: warning: the next store into this library writes every file\n";

  // The hints that follow the store's messages on standard error.
  const auto markerHint = [](const std::string& path) {
    return "rescat: hint: " + path +
           " holds no array reserved by `rescat -c`: it was not linked from the source that "
           "`rescat -c` wrote, or it is not the library that the build made\n";
  };
  const std::string rebuildHint =
      "rescat: hint: the files differ from those `rescat -c` sized the array for: run `rescat -c` "
      "again and rebuild the library, then `rescat -s`\n";
  // A data file swapped for something that is not a regular file after -c.
  const auto notRegular = [](const char* detail) {
    return std::string("Error: Cannot open file d/b.msb\n") +
           "ZEN-27300: not a regular file, EINVAL\nZEN-27301: Invalid argument\n" +
           "ZEN-27302: " + detail + "\nZEN-27303: d/b.msb\n";
  };
  const auto swapB = [](const std::string& command) {
    return [command](const fs::path& tree) {
      const fs::path b = tree / "d/b.msb";
      fs::remove(b);
      const rescatShellResult made =
          rescatShell(rescatReplaceAll(command, "$B", rescatShellQuote(b.string())));
      ASSERT_EQ(made.status, 0) << made.output;
    };
  };
  // The status of the nth name read, name, cannot be read: the directory
  // can be listed but not searched.
  const auto unsearchable = [](int nth, const char* name) {
    matrixFault planned{hostSeamFault(hostCall::dirRead, nth)};
    planned.nth = nth;
    planned.fault.text_hostFault = name;
    planned.fault.error_hostFault = hostSeamError(HOST_ERROR_STAT, "stat failed", "stat",
                                                  (std::string("$T/d/") + name).c_str(), EACCES);
    return planned;
  };
  // d/ab.msb, a link to nothing, and what every walk says of it.
  const auto danglingLink = [](const fs::path& tree) {
    fs::create_symlink("nowhere", tree / "d/ab.msb");
  };
  const std::string dangling =
      "ZEN-27300: stat failed, ENOENT\nZEN-27301: No such file or directory\nZEN-27302: stat\n"
      "ZEN-27303: d/ab.msb\n";
  // A library that a store completed: its store version set.
  const libraryMaker storedFor = [](const std::vector<rescatImageFile>& files) {
    std::string bytes = rescatLibraryFile(rescatShapeFor(files));
    rescatSetWordAt(bytes, RESCAT_ARRAY_AT + 20, hostLibVersion());
    return bytes;
  };

  return {
      // The command line.
      {.name = "NoKnownMode", .how = in, .args = {"-x"}, .golden = "usage.txt", .status = 255},
      {.name = "CreateWithoutADirectoryList",
       .how = in,
       .args = {"-c"},
       .expected = "Error: too few arguments (argc >= 3 does not hold)\n",
       .to = streams::err},
      {.name = "CreateWithASymbolPrefixOf8192Bytes",
       .how = in,
       .args = {"-c", list, ".msb", tooLong},
       .expected = "Error: the symbol prefix is too long (strlen(argv[4]) < 8192 does not hold)\n",
       .to = streams::err},
      {.name = "ListWithoutADirectoryList",
       .how = program,
       .args = {"-d"},
       .expected = "Error: too few arguments (argc >= 3 does not hold)\n"},
      {.name = "ListWithADirectoryListOf8192Bytes",
       .how = program,
       .args = {"-d", tooLong},
       .expected = "Error: the directory list is too long (strlen(argv[2]) < 8192 does not hold)\n",
       .onWindows = false},
      {.name = "ListWithAnExtensionListOf8192Bytes",
       .how = program,
       .args = {"-d", "d/", tooLong},
       .expected = "Error: the extension list is too long (strlen(argv[3]) < 8192 does not hold)\n",
       .onWindows = false},
      {.name = "StoreWithoutADirectoryList",
       .how = in,
       .args = {"-s", library},
       .expected = "Error: too few arguments (argc >= 4 does not hold)\n",
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreWithALibraryNameOf8192Bytes",
       .how = in,
       .args = {"-s", tooLong, store},
       .expected =
           "Error: the library file name is too long (strlen(argv[2]) < 8192 does not hold)\n"},

      // Memory.
      {.name = "ListNoMemoryForTheCatalog",
       .how = in,
       .args = {"-d", list},
       .expected = "Error: SlmMalloc failed in rescatDirectory\n",
       .faults = {answering(hostCall::memAlloc, 1, 0)}},
      {.name = "CreateNoMemoryForTheCatalog",
       .how = in,
       .args = {"-c", list},
       .expected = "Error: SlmMalloc failed in rescatCreates\n",
       .to = streams::err,
       .faults = {answering(hostCall::memAlloc, 1, 0)},
       .env = home},
      {.name = "StoreNoMemoryForTheCatalog",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: SlmMalloc failed in rescatStore\n",
       .faults = {answering(hostCall::memAlloc, 1, 0)},
       .library = madeFor,
       .after = unchanged},
      {.name = "NoMemoryForAPath",
       .how = in,
       .args = {"-d", list},
       .expected = "Error: SlmMalloc failed in rescatFilterFile for file name $T/d/a.msb\n",
       .faults = {answering(hostCall::memAlloc, 2, 0)}},

      // The walk.
      {.name = "ADirectoryThatCannotBeOpened",
       .how = program,
       .args = {"-d", "nope/*.msb d/*.msb"},
       .expected = "ZEN-27300: opendir failed, ENOENT\nZEN-27301: No such file or directory\n"
                   "ZEN-27302: opendir\nZEN-27303: nope/*.msb\n"
                   "\nThe catalog has 3 entries.\n"
                   "0         :5          d/a.msb\n"
                   "1         :3000       d/b.msb\n"
                   "2         :0          d/c.msb\n",
       .status = 0,
       .onWindows = false},
      // A link whose target is missing is an unreadable name like any
      // other, in every mode that walks: its record, and the walk goes on.
      {.name = "ADanglingLinkIsSaidInTheListing",
       .how = program,
       .args = {"-d", "d/*"},
       .expected = dangling + "\nThe catalog has 3 entries.\n"
                              "0         :5          d/a.msb\n"
                              "1         :3000       d/b.msb\n"
                              "2         :0          d/c.msb\n",
       .status = 0,
       .setup = danglingLink,
       .onWindows = false},
      {.name = "ADanglingLinkIsSaidInTheCreatePhase",
       .how = program,
       .args = {"-c", "d/*"},
       .expected = dangling,
       .status = 0,
       .to = streams::err,
       .env = {{"ZENTRA_HOME", "home"}},
       .setup = danglingLink,
       .sourceFollows = true,
       .onWindows = false},
      {.name = "ADanglingLinkIsSaidInTheStore",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = dangling + "\"d/a.msb\", size = 5\n\"d/b.msb\", size = 3000\n"
                              "\"d/c.msb\", size = 0\ntotalBytes = 3112, arrSize = 778 File=3\n"
                              "totalBytes rsvd = 3112, arrSize rsvd =778, Files rsvd = 3\n",
       .status = 0,
       .library = madeFor,
       .setup = danglingLink,
       .onWindows = false},
      // A listed directory that cannot be searched: no status of any name
      // can be read, but the names the walk passes over anyway are not said.
      {.name = "ANameWhoseStatusCannotBeRead",
       .how = in,
       .args = {"-d", "$T/d/*"},
       .expected = "ZEN-27300: stat failed, EACCES\nZEN-27301: Permission denied\n"
                   "ZEN-27302: stat\nZEN-27303: $T/d/x.msb\n"
                   "\nThe catalog has 3 entries.\n"
                   "0         :5          $T/d/a.msb\n"
                   "1         :3000       $T/d/b.msb\n"
                   "2         :0          $T/d/c.msb\n",
       .status = 0,
       .faults = {unsearchable(1, "."), unsearchable(2, ".."), unsearchable(3, "attic"),
                  unsearchable(4, "x.msb")},
       .onWindows = false},
      {.name = "AReadThatFailsEndsTheDirectory",
       .how = in,
       .args = {"-d", list},
       .expected = rescatPlannedLines("readdir") +
                   "\nThe catalog has 1 entries.\n0         :5          $T/d/a.msb\n",
       .status = 0,
       .faults = {failing(hostCall::dirRead, 2, "readdir")}},
      {.name = "ADirectoryLoop",
       .how = program,
       .args = {"-d", "d/*"},
       .expected =
           "Error: Directory loop at d/self/*\n"
           "ZEN-27300: directory loop, ELOOP\nZEN-27301: Too many levels of symbolic links\n"
           "ZEN-27302: opendir\nZEN-27303: d/self/*\n",
       .setup = [](const fs::path& tree) { fs::create_symlink(".", tree / "d/self"); },
       .onWindows = false},
      // Every read after the first gives a.msb once more.
      {.name = "MoreThan4096Files",
       .how = in,
       .args = {"-d", list},
       .expected = "Error: Number of files exceeds the maximum of 4096\n",
       .faults = {answering(hostCall::dirRead, 2, 0, 0)}},
      {.name = "ZentraHomeUnset",
       .how = in,
       .args = {"-d", "zencore/zoneinfo"},
       .expected = "Error: Cannot get ZENTRA_HOME\n",
       .hints = "rescat: hint: ZENTRA_HOME is unset: the time zone files are named by "
                "their paths below it; set it to the product home and run rescat there\n"
                "rescat: hint: the directory list's entry zencore/zoneinfo stands for the two "
                "time zone files\n",
       .faults = {locating(1, "/zh\\zencore\\zoneinfo\\tzsmall.dat")}},
      {.name = "CreateNeedsTheSmallTimeZoneFileWithoutTheEntry",
       .how = program,
       .args = {"-c", "d/*.msb"},
       .expected = "Error: Cannot get path and size of the 1 timezone file\n",
       .to = streams::err,
       .hints = "rescat: hint: the small time zone file " +
                rescatSystemPath("$T/nohome\\zencore\\zoneinfo\\tzsmall.dat") +
                " does not exist (ZENTRA_HOME=$T/nohome)\n"
                "rescat: hint: the generated source names both time zone files whatever the "
                "directory list holds, so they must exist\n",
       .env = {{"ZENTRA_HOME", "$T/nohome"}}},
      {.name = "TheTimeZoneEntryWithoutTheLargeFile",
       .how = program,
       .args = {"-d", "zencore/zoneinfo"},
       .expected = "Error: Cannot get path and size of the 2 timezone file\n",
       .hints = "rescat: hint: the large time zone file " +
                rescatSystemPath("$T/half\\zencore\\zoneinfo\\tzlarge.dat") +
                " does not exist (ZENTRA_HOME=$T/half)\n"
                "rescat: hint: the directory list's entry zencore/zoneinfo stands for the two "
                "time zone files\n",
       .env = {{"ZENTRA_HOME", "$T/half"}}},
      {.name = "ATimeZoneFileOutsideZentraHome",
       .how = in,
       .args = {"-d", "zencore/zoneinfo"},
       .expected = "Error: The 1 timezone file /elsewhere\\zencore\\zoneinfo\\tzsmall.dat does not "
                   "lie in a directory below ZENTRA_HOME ($T/home)\n",
       .faults = {locating(1, "/elsewhere\\zencore\\zoneinfo\\tzsmall.dat")},
       .env = home},

      // The create phase: a failure leaves no line of the source.
      {.name = "CreateAFileThatIsNotARegularOne",
       .how = program,
       .args = {"-c", "d/*.msb"},
       .expected = "Error: Cannot open file d/pipe.msb\n"
                   "ZEN-27300: not a regular file, EINVAL\nZEN-27301: Invalid argument\n"
                   "ZEN-27302: open\nZEN-27303: d/pipe.msb\n",
       .to = streams::err,
       .env = home,
       .setup =
           [](const fs::path& tree) {
             const rescatShellResult made =
                 rescatShell("mkfifo " + rescatShellQuote((tree / "d/pipe.msb").string()));
             ASSERT_EQ(made.status, 0) << made.output;
           },
       .onWindows = false},
      {.name = "CreateNoSeekToAFilesEnd",
       .how = in,
       .args = {"-c", list},
       .expected =
           "Error: Cannot seek to the end of file $T/d/a.msb\n" + rescatPlannedLines("lseek"),
       .to = streams::err,
       .faults = {failing(hostCall::fileSeek, 1, "lseek")},
       .env = home},
      {.name = "CreateASizeThatDisagreesIsOnlyAWarning",
       .how = in,
       .args = {"-c", list},
       .expected = "Error: File $T/d/a.msb, index number 0 has size = 5, but ftell returns 120\n",
       .status = 0,
       .to = streams::err,
       .faults = {answering(hostCall::fileTell, 1, 120)},
       .env = home,
       .sourceFollows = true},
      {.name = "CreateMoreThanAnImageCanHold",
       .how = in,
       .args = {"-c", list},
       .expected =
           "Error: File $T/d/a.msb, index number 0 has size = 5, but ftell returns 2147483647\n"
           "Error: File $T/d/b.msb, index number 1 has size = 3000, but ftell returns 2147483647\n"
           "Error: The 3 files need " +
           std::to_string(needed) + " bytes, more than the 4294967288 bytes an image can hold\n",
       .to = streams::err,
       .faults = {answering(hostCall::fileTell, 1, 0x7FFFFFFF, 2)},
       .env = home},

      // The store phase before its first write: the library stays as it was.
      {.name = "StoreNoLibrary",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: can't write to lib.so\nZEN-27300: open failed, ENOENT\n"
                   "ZEN-27301: No such file or directory\nZEN-27302: open\nZEN-27303: lib.so\n",
       .onWindows = false},
      // The library is the file named: a '\\' on POSIX would reach another
      // (lib.so, here), and an empty name none.
      {.name = "StoreALibraryPathWithABackslash",
       .how = program,
       .args = {"-s", ".\\lib.so", "d/"},
       .expected = "Error: The library file name .\\lib.so holds a backslash, which rescat would "
                   "read as a separator\n",
       .library = madeFor,
       .after = unchanged,
       .onWindows = false},
      {.name = "StoreAnEmptyLibraryPath",
       .how = in,
       .args = {"-s", "", store},
       .expected = "Error: The library file name is empty\n",
       .library = madeFor,
       .after = unchanged},
      // A library carries one image: with two arrays linked in, the store
      // would fill the first and leave the other as the create phase made it.
      {.name = "StoreTwoArrays",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: lib.so holds 2 arrays reserved by `rescat -c`, at bytes " +
                   std::to_string(RESCAT_ARRAY_AT) + " and " +
                   std::to_string(madeFor(treeFiles("")).size() + RESCAT_ARRAY_AT) +
                   "; a library carries one image, so nothing is stored\n",
       .library =
           [](const std::vector<rescatImageFile>& files) {
             return madeFor(files) + madeFor(files);
           },
       .after = unchanged},
      {.name = "StoreTheLibraryCannotBeLocked",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot lock the target file $T/lib.so\n" + rescatPlannedLines("fcntl"),
       .faults = {failing(hostCall::fileLock, 1, "fcntl")},
       .library = madeFor,
       .after = unchanged},
      // The library locked must be the file at its name (another store may
      // have replaced it meanwhile); when that cannot be told, nothing is
      // written.
      {.name = "StoreTheLockedLibrarysIdentityCannotBeHad",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot read the status of the target file $T/lib.so\n" +
                   rescatPlannedLines("fstat"),
       .faults = {failing(hostCall::fileIdentity, 1, "fstat")},
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreTheLockedLibrarysPathCannotBeTold",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot read the status of the target file $T/lib.so\n" +
                   rescatPlannedLines("stat"),
       .faults = {failing(hostCall::pathIdentity, 1, "stat")},
       .library = madeFor,
       .after = unchanged},
      // A read that fails is said as such, not as a marker that is missing.
      {.name = "StoreAReadOfTheLibraryFails",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot read the target file $T/lib.so\n" + rescatPlannedLines("read"),
       .faults = {failing(hostCall::fileRead, 1, "read")},
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreNoMarker",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: marker not found in lib.so\nError: version mismatch actual=0" + versions,
       .hints = markerHint("lib.so"),
       .library =
           [](const std::vector<rescatImageFile>&) {
             return rescatLibraryHead() + rescatLibraryTail();
           },
       .after = unchanged},
      {.name = "StoreAnotherHostVersion",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: version mismatch actual=2000000" + versions,
       .library = withHeader(0x02000000, 3, words),
       .after = unchanged},
      {.name = "StoreAHeaderWhoseArrayNoImageHas",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: The header in lib.so gives an array of 7 words, which no image has\n",
       .library = withHeader(hostLibVersion(), 3, 7),
       .after = unchanged},
      {.name = "StoreALibraryCutInsideTheArray",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected =
           "Error: The array in lib.so runs past the end of the file: 3112 bytes from 100, but the "
           "file has 3211 bytes\n",
       .library = [cutShort](const std::vector<rescatImageFile>&) { return cutShort; },
       .after = unchanged},
      {.name = "StoreTheLibrarysSizeCannotBeHad",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot get the size of $T/lib.so\n" + rescatPlannedLines("fstat"),
       .faults = {failing(hostCall::fileSize, 1, "fstat")},
       .library = madeFor,
       .after = unchanged},
      // An internal error of the host prints its own first line.
      {.name = "StoreAFileThatCannotBeRead",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot open file $T/d/b.msb\nRESCAT INTERNAL ERROR\nZEN-27302: access\n"
                   "ZEN-27303: planned\n",
       .faults = {failing(hostCall::fileAccess, 2, "access", HOST_ERROR_INTERNAL)},
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreFewerFilesReservedThanCataloged",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = rescatCountMessage(2, 3),
       .to = streams::outThenErr,
       .hints = rebuildHint,
       .library = withHeader(hostLibVersion(), 2, words),
       .after = unchanged},
      // With RESCAT_HEADROOM set, the same messages; the hints say which
      // check failed and by how much.
      {.name = "StoreWithHeadroomFewerFilesReservedThanCataloged",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = rescatCountMessage(2, 3),
       .to = streams::outThenErr,
       .hints = "rescat: hint: the library reserves 2 records and the tree has 3 files, 1 more: "
                "headroom takes files that grow, shrink or are renamed, never another number of "
                "them: run `rescat -c` again and rebuild the library, then `rescat -s`\n",
       .env = {{"RESCAT_HEADROOM", "25%"}},
       .library = withHeader(hostLibVersion(), 2, words),
       .after = unchanged},
      {.name = "StoreWithHeadroomTheDataDoesNotFit",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = rescatSpaceMessage(words - 2, 3112),
       .to = streams::outThenErr,
       .hints = "rescat: hint: d/b.msb has 3000 bytes, but the array has room for 2992 bytes of "
                "it; it is the first file in the image's order that finds no room, which need "
                "not be the file that grew\nrescat: hint: the files need 3112 bytes, 8 more than "
                "the 3104 bytes the "
                "array reserves, its headroom included: run `rescat -c` again (with a larger "
                "RESCAT_HEADROOM) and rebuild the library, then `rescat -s`\n",
       .env = {{"RESCAT_HEADROOM", "25%"}},
       .library = withHeader(hostLibVersion(), 3, words - 2),
       .after = unchanged},
      {.name = "StoreAHeadroomThatIsNoSize",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: The value \"12Q\" of RESCAT_HEADROOM ends in a unit other than %, K, "
                   "M or G\n",
       .hints = "rescat: hint: RESCAT_HEADROOM is a percentage of the files' need (25%) or a size "
                "in bytes with an optional K, M or G (64K)\n",
       .env = {{"RESCAT_HEADROOM", "12Q"}},
       .library = madeFor,
       .after = unchanged},
      {.name = "CreateAHeadroomBelowZero",
       .how = program,
       .args = {"-c", "d/"},
       .expected = "Error: The value \"-5%\" of RESCAT_HEADROOM is not a number of bytes or a "
                   "percentage\n",
       .to = streams::err,
       .hints = "rescat: hint: RESCAT_HEADROOM is a percentage of the files' need (25%) or a size "
                "in bytes with an optional K, M or G (64K)\n",
       .env = {{"ZENTRA_HOME", "$T/home"}, {"RESCAT_HEADROOM", "-5%"}}},
      // -c tells its outputs apart before it writes any; when it cannot, it
      // writes none.
      {.name = "CreateTheDepfilesFileCannotBeTold",
       .how = in,
       .args = {"-c", list},
       .expected = "Error: Cannot tell which file $T/d.d names\n" + rescatPlannedLines("stat"),
       .to = streams::err,
       .faults = {failing(hostCall::pathIdentity, 1, "stat")},
       .env = {{"ZENTRA_HOME", "$T/home"}, {"RESCAT_DEPFILE", "$T/d.d"}}},
      {.name = "CreateStandardOutputsFileCannotBeTold",
       .how = in,
       .args = {"-c", list},
       .expected =
           "Error: Cannot tell which file standard output writes\n" + rescatPlannedLines("fstat"),
       .to = streams::err,
       .faults = {failing(hostCall::stdoutIdentity, 1, "fstat")},
       .env = {{"ZENTRA_HOME", "$T/home"}, {"RESCAT_HEADER", "$T/d.h"}}},
      // Sweeping the temporaries of stopped runs is only tidying: a
      // directory that cannot be read for it keeps them, and the run goes on.
      {.name = "CreateTheSweepOfStoppedRunsFails",
       .how = in,
       .args = {"-c", list},
       .expected = "",
       .status = 0,
       .to = streams::err,
       .faults = {failing(hostCall::treeSweep, 1, "opendir")},
       .env = {{"ZENTRA_HOME", "$T/home"}, {"RESCAT_DEPFILE", "$T/d.d"}},
       .sourceFollows = true},
      {.name = "StoreTheNamesDoNotFit",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: Insufficient space to store names: the 3 names need 104 bytes of the "
                   "array, which holds 84. Rerun both phases (rescat -c, then rescat -s) on the "
                   "same files.\n",
       .to = streams::outThenErr,
       .hints = rebuildHint,
       .library = withHeader(hostLibVersion(), 3, 21),
       .after = unchanged},
      // b's last byte would end 3112 bytes from the marker.
      {.name = "StoreTheDataDoesNotFit",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = rescatSpaceMessage(words - 2, 3112),
       .to = streams::outThenErr,
       .hints = "rescat: hint: d/b.msb has 3000 bytes, but the array has room for 2992 bytes of "
                "it; it is the first file in the image's order that finds no room, which need "
                "not be the file that grew\n" +
                rebuildHint,
       .library = withHeader(hostLibVersion(), 3, words - 2),
       .after = unchanged},
      // A data file that is no longer a regular one fails the access check.
      {.name = "StoreAFifoSwappedInAfterCreate",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = notRegular("access"),
       .library = madeFor,
       .after = unchanged,
       .setup = swapB("mkfifo $B"),
       .onWindows = false},
      {.name = "StoreALinkToADeviceSwappedInAfterCreate",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = notRegular("access"),
       .library = madeFor,
       .after = unchanged,
       .setup = swapB("ln -s /dev/zero $B"),
       .onWindows = false},
      {.name = "StoreASocketSwappedInAfterCreate",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = notRegular("access"),
       .library = madeFor,
       .after = unchanged,
       .setup = swapB(
           "python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' $B"),
       .onWindows = false},
      // A directory is walked, not stored: the count no longer matches.
      {.name = "StoreADirectorySwappedInAfterCreate",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = rescatCountMessage(3, 2),
       .to = streams::outThenErr,
       .hints = rebuildHint,
       .library = madeFor,
       .after = unchanged,
       .setup = swapB("mkdir $B"),
       .onWindows = false},

      // The store phase from its first write on: only the array may change.
      {.name = "StoreNoSeekToTheNames",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot seek to " + position(48) + " in target file\n" +
                   rescatPlannedLines("lseek"),
       .faults = {failingAfter(hostCall::fileSeek, 1, hostCall::fileAccess, -1, "lseek")},
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreANameThatCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot write name of $T/d/a.msb in the target file\n" +
                   rescatPlannedLines("write"),
       .faults = {failingAfter(hostCall::fileWrite, 1, hostCall::fileAccess, -1, "write")},
       .library = madeFor,
       .after = inside},
      // The store version goes in after the names, right before a's seek
      // and open.
      // Over a stored library, the store version is cleared before anything
      // else is written.
      {.name = "StoreNoSeekToClearTheStoreVersion",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot seek to vsn offset " + std::to_string(RESCAT_ARRAY_AT + 20) +
                   " in file\n" + rescatPlannedLines("lseek"),
       .faults = {failing(hostCall::fileSeek, 2, "lseek")},
       .library = storedFor,
       .after = unchanged},
      {.name = "StoreTheStoreVersionCannotBeCleared",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot write versin in the target file\n" + rescatPlannedLines("write"),
       .faults = {failing(hostCall::fileWrite, 1, "write")},
       .library = storedFor,
       .after = unchanged},
      {.name = "StoreNoSeekToTheFilesData",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot seek to " + position(dataStart) + " in target file\n" +
                   rescatPlannedLines("lseek"),
       .faults = {failingBefore(hostCall::fileSeek, 1, openCall, 2, "lseek")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreADataFileThatCannotBeOpened",
       .how = in,
       .args = {"-s", library, store},
       .expected = progressA + "Error: Cannot read file $T/d/b.msb\n" + rescatPlannedLines("open"),
       .faults = {failing(openCall, 3, "open")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreADataFilesReadFails",
       .how = in,
       .args = {"-s", library, store},
       .expected = progressA + "Error: Cannot read file $T/d/b.msb\n" + rescatPlannedLines("read"),
       .faults = {failingAfter(hostCall::fileRead, 1, openCall, 3, "read")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreADataFilesBytesCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected = progressA + "Error: Cannot write $T/d/b.msb in the target file\n" +
                   rescatPlannedLines("write"),
       .faults = {failingAfter(hostCall::fileWrite, 1, openCall, 3, "write")},
       .library = madeFor,
       .after = inside},
      // The zeros: after a file whose size is no multiple of 8, and over the
      // room after the last file.
      {.name = "StoreTheZerosAfterAFileCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected =
           "Error: Cannot write $T/d/a.msb in the target file\n" + rescatPlannedLines("write"),
       .faults = {failingBefore(hostCall::fileWrite, 1, openCall, 3, "write")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheRestOfTheArrayCannotBeCleared",
       .how = in,
       .args = {"-s", library, store},
       .expected = progressA + "\"$T/d/b.msb\", size = 3000\n\"$T/d/c.msb\", size = 0\n" +
                   "Error: Cannot clear the rest of the array in the target file\n" +
                   rescatPlannedLines("write"),
       .faults = {failingNear(placeFrom::end, hostCall::fileWrite, 3, hostCall::count_hostCall, 0,
                              "write")},
       .library = roomyFor,
       .after = inside},
      // On several threads (RESCAT_STORE_THREADS) the three files go out in
      // one batch, with one write at its place: a failed write names the
      // batch's first file; a file that cannot be opened is stored, or
      // refused, by the copy of one file at a time, which opens it again.
      {.name = "StoreOnThreadsABatchCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected =
           "Error: Cannot write $T/d/a.msb in the target file\n" + rescatPlannedLines("pwrite"),
       .faults = {failing(hostCall::fileWriteAt, 1, "pwrite")},
       .env = {{"RESCAT_STORE_THREADS", "2"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreOnThreadsADataFileCannotBeOpened",
       .how = in,
       .args = {"-s", library, store},
       .expected = progressA + "Error: Cannot read file $T/d/b.msb\n" + rescatPlannedLines("open"),
       .faults = {failingEvery(openCall, 3, "open")},
       .env = {{"RESCAT_STORE_THREADS", "2"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreAThreadCountThatIsNoNumber",
       .how = program,
       .args = {"-s", "lib.so", "d/"},
       .expected = "Error: The value \"0\" of RESCAT_STORE_THREADS is not a number of threads from "
                   "1 to 64\n",
       .env = {{"RESCAT_STORE_THREADS", "0"}},
       .library = madeFor,
       .after = unchanged},
      {.name = "StoreNoSeekToTheRecords",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot seek to " + position(0) + " in target file\n" +
                   rescatPlannedLines("lseek"),
       .faults = {failingNear(placeFrom::end, hostCall::fileSeek, 2, hostCall::count_hostCall, 0,
                              "lseek")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheRecordsCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot write header in the target file\n" +
                   rescatPlannedLines("write"),
       .faults = {failingNear(placeFrom::end, hostCall::fileWrite, 2, hostCall::count_hostCall, 0,
                              "write")},
       .library = madeFor,
       .after = inside},
      // The store version last: a store that fails to write it leaves an
      // image that does not pass for a stored one.
      {.name = "StoreNoSeekToTheStoreVersion",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot seek to vsn offset " +
                   std::to_string(RESCAT_ARRAY_AT + 20) + " in file\n" +
                   rescatPlannedLines("lseek"),
       .faults = {failingLast(hostCall::fileSeek, "lseek")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheStoreVersionCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot write versin in the target file\n" +
                   rescatPlannedLines("write"),
       .faults = {failingLast(hostCall::fileWrite, "write")},
       .library = madeFor,
       .after = inside},
      // After the last write the path must still name the file stored into;
      // when that cannot be told, the store cannot say it stored the path.
      // The first identities of each were the search's.
      {.name = "StoreTheOpenLibrarysIdentityCannotBeHad",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress +
                   "Error: Cannot tell whether $T/lib.so is still the library file stored into\n" +
                   rescatPlannedLines("fstat"),
       .faults = {failing(hostCall::fileIdentity, 2, "fstat")},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheLibraryPathsIdentityCannotBeHad",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress +
                   "Error: Cannot tell whether $T/lib.so is still the library file stored into\n" +
                   rescatPlannedLines("stat"),
       .faults = {failing(hostCall::pathIdentity, 2, "stat")},
       .library = madeFor,
       .after = inside},
      // As a build step the store marks the library unstored by its time
      // before the first write and stored after the last.
      {.name = "StoreTheLibrarysTimeCannotBeSetBeforeTheFirstWrite",
       .how = in,
       .args = {"-s", library, store},
       .expected = "Error: Cannot set the time of the target file $T/lib.so\n" +
                   rescatPlannedLines("utimensat"),
       .faults = {failing(hostCall::pathSetTime, 1, "utimensat")},
       .env = {{"RESCAT_LIBRARY_TIME", "now"}},
       .library = madeFor,
       .after = unchanged,
       .onWindows = false},
      {.name = "StoreTheLibrarysTimeCannotBeSetAfterTheLastWrite",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot set the time of the target file $T/lib.so\n" +
                   rescatPlannedLines("futimens"),
       .faults = {failing(hostCall::fileSetTime, 1, "futimens")},
       .env = {{"RESCAT_LIBRARY_TIME", "now"}},
       .library = madeFor,
       .after = inside,
       .onWindows = false},
      {.name = "StoreTheLibrarysCloseReportsALostWrite",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress + "Error: Cannot close the target file $T/lib.so\n" +
                   rescatPlannedLines("close"),
       .faults = {failingLast(hostCall::fileClose, "close")},
       .library = madeFor,
       .after = inside},

      // The store's state (RESCAT_STATE): one that cannot be read is a full
      // store, one that cannot be written a warning, the library stored.
      {.name = "StoreAStateThatCannotBeReadIsAFullStore",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       // The clean run leaves a state; the state's read follows the second open.
       .faults = {failingAfter(hostCall::fileRead, 1, openCall, 2, "read")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreAFileWithoutAStampKeepsNoState",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       .faults = {failing(hostCall::pathStamp, 2, "stat")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreALibraryWithoutAStampKeepsNoState",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       .faults = {failingLast(hostCall::fileStamp, "fstat")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheStateCannotBeCreated",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       .hints = stateWarning,
       .faults = {failing(hostCall::treeCreate, 1, "open")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheStatesBytesCannotBeWritten",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       .hints = stateWarning,
       .faults = {failingLast(hostCall::fileWrite, "write")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},
      {.name = "StoreTheStateCannotBeRenamed",
       .how = in,
       .args = {"-s", library, store},
       .expected = progress,
       .status = 0,
       .hints = stateWarning,
       .faults = {failing(hostCall::treeCommit, 1, "rename")},
       .env = {{"RESCAT_STATE", "$T/lib.state"}},
       .library = madeFor,
       .after = inside},

      // The report returns its status; it prints nothing after its error.
      {.name = "ReportTheFileLayerCannotStart",
       .how = in,
       .args = {"-v"},
       .expected = "Error: Could not initialize KPF: 9\n",
       .status = 9,
       .faults = {answering(hostCall::vfsInit, 1, HOST_VFS_NO_PROGRAM_DIRECTORY)}},
      {.name = "ReportNoVersionBanner",
       .how = in,
       .args = {"-v"},
       .expected = "Version information cannot be obtained.\n",
       .status = 255,
       .faults = {matrixFault{hostSeamFault(hostCall::versionBanner)}}},
      {.name = "ReportNoSmallTimeZoneFile",
       .how = program,
       .args = {"-v"},
       .expected =
           head + homeLine + "Error: Cannot get path of the small timezone file: 5\n" + hint,
       .status = 255,
       .hints = "rescat: hint: the small time zone file " +
                rescatSystemPath("$T/nohome\\zencore\\zoneinfo\\tzsmall.dat") +
                " does not exist (ZENTRA_HOME=$T/nohome)\n"
                "rescat: hint: the report shows the two time zone files that the client library "
                "uses, so "
                "both must be found: set ZENTRA_HOME to the product home (which holds "
                "zencore/zoneinfo/tzsmall.dat and tzlarge.dat), or ZEN_TZFILE to a time zone "
                "file there\n",
       .env = {{"ZENTRA_HOME", "$T/nohome"}}},
      {.name = "ReportZenTzFileNamesNoValidFile",
       .how = program,
       .args = {"-t"},
       .expected = head + homeLine +
                   "Time zone file ../tz.dat set in ZEN_TZFILE environment variable will be used.\n"
                   "Error: Time zone file ../tz.dat is invalid\n" +
                   hint,
       .status = 255,
       .hints = "rescat: hint: ZEN_TZFILE must be a plain file name in zencore/zoneinfo "
                "(ZENTRA_HOME=$T/home, ZEN_TZFILE=../tz.dat)\n"
                "rescat: hint: the report shows the two time zone files that the client library "
                "uses, so "
                "both must be found: set ZENTRA_HOME to the product home (which holds "
                "zencore/zoneinfo/tzsmall.dat and tzlarge.dat), or ZEN_TZFILE to a time zone "
                "file there\n",
       .env = {{"ZENTRA_HOME", "$T/home"}, {"ZEN_TZFILE", "../tz.dat"}}},
      {.name = "ReportNoLargeTimeZoneFile",
       .how = program,
       .args = {"-v"},
       .expected = head + homeLine +
                   "Small timezone file = $T/half\\zencore\\zoneinfo\\tzsmall.dat\n" +
                   "Error: Cannot get path of the large timezone file: 5\n",
       .status = 255,
       .hints = "rescat: hint: the large time zone file " +
                rescatSystemPath("$T/half\\zencore\\zoneinfo\\tzlarge.dat") +
                " does not exist (ZENTRA_HOME=$T/half)\n"
                "rescat: hint: the report shows the two time zone files that the client library "
                "uses, so "
                "both must be found: set ZENTRA_HOME to the product home (which holds "
                "zencore/zoneinfo/tzsmall.dat and tzlarge.dat), or ZEN_TZFILE to a time zone "
                "file there\n",
       .env = {{"ZENTRA_HOME", "$T/half"}}},
  };
}

// --- Running a row -------------------------------------------------------

void expectLibrary(libraryAfter after, const std::string& before, const std::string& now) {
  ASSERT_EQ(now.size(), before.size()) << "the library's length changed";
  if (after == libraryAfter::unchanged) {
    EXPECT_TRUE(rescatSameBytes(now, before)) << "the library changed";
    return;
  }
  const std::size_t marker = rescatMarkerIn(before).first;
  ASSERT_NE(marker, std::string::npos);
  const std::size_t end =
      marker + 4 * std::size_t{rescatHeaderWord(before, marker, RESCAT_HDR_ARRSIZE)};
  EXPECT_TRUE(rescatSameBytes(std::string_view(now).substr(0, marker),
                              std::string_view(before).substr(0, marker)))
      << "a byte before the array changed";
  EXPECT_TRUE(
      rescatSameBytes(std::string_view(now).substr(end), std::string_view(before).substr(end)))
      << "a byte after the array changed";
}

// A generated source: 158 lines, from the ownership notice to the closing
// brace of the last accessor.
void expectWholeSource(const std::string& text) {
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 158) << text;
  EXPECT_TRUE(text.starts_with("/* ")) << text;
  EXPECT_TRUE(text.ends_with("  return((ub1 *)0);\n}\n")) << text;
}

// The row in this process.  A row with placed faults runs clean first, for
// the log its places are found in; restore then puts the tree's library
// back as it was.
rescatRunResult runInProcess(const matrixRow& row, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::function<void()>& restore) {
  rescatScopedEnv scoped{{"ZENTRA_HOME", std::nullopt}, {"ZEN_TZFILE", std::nullopt}};
  for (const auto& [name, value] : env) {
    scoped.set(name, value);
  }
  std::vector<std::string> argv = {"rescat"};
  argv.insert(argv.end(), args.begin(), args.end());

  const bool placed = std::any_of(row.faults.begin(), row.faults.end(),
                                  [](const matrixFault& f) { return f.from != placeFrom::start; });
  std::vector<hostCall> log;
  if (placed) {
    hostSeam clean;
    const rescatRunResult reference = rescatRunInProcess(argv, clean);
    EXPECT_EQ(reference.status, 0) << "the clean run failed\n" << reference.out;
    log = clean.log_hostSeam;
    restore();
  }
  hostSeam seam;
  for (const matrixFault& planned : row.faults) {
    seam.faults_hostSeam.push_back(planned.from == placeFrom::start ? planned.fault
                                                                    : resolve(planned, log));
  }
  return rescatRunInProcess(argv, seam);
}

void runRow(const matrixRow& row, const rescatTempDir& scratch) {
  const fs::path tree = scratch.path / "t";
  const std::string root = tree.string();
  fs::remove_all(tree);
  makeTree(scratch);
  if (row.setup) {
    row.setup(tree);
  }
  const bool inProcess = row.how == runAs::inProcess;
  const fs::path libraryPath = tree / "lib.so";
  std::string before;
  if (row.library) {
    before = row.library(treeFiles(inProcess ? root + "/" : ""));
    scratch.write("t/lib.so", before);
  }
  std::vector<std::string> args;
  for (const std::string& arg : row.args) {
    args.push_back(rescatReplaceAll(arg, TREE, root));
  }
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [name, value] : row.env) {
    env.emplace_back(name, rescatReplaceAll(value, TREE, root));
  }

  const auto restore = [&] {
    if (row.library) {
      scratch.write("t/lib.so", before);
    }
  };
  const rescatRunResult run =
      inProcess ? runInProcess(row, args, env, restore) : rescatRunBinary(args, tree, env);
  const std::string out = rescatReplaceAll(run.out, root, TREE);
  const std::string err = rescatReplaceAll(run.err, root, TREE);
  EXPECT_EQ(run.status, row.status);
  switch (row.to) {
    case streams::out:
      if (row.golden != nullptr) {
        EXPECT_TRUE(rescatGolden(row.golden, out));
      } else {
        EXPECT_EQ(out, row.expected);
      }
      EXPECT_EQ(err, row.hints);
      break;
    case streams::outThenErr:
      EXPECT_EQ(out, row.expected);
      EXPECT_EQ(err, row.expected + row.hints);
      break;
    case streams::err:
      // -c: standard output is the whole source, or nothing.
      if (row.sourceFollows) {
        expectWholeSource(out);
      } else {
        EXPECT_EQ(out, "");
      }
      EXPECT_EQ(err, row.expected + row.hints);
      break;
  }
  if (row.library && row.after != libraryAfter::notChecked) {
    expectLibrary(row.after, before, rescatReadFile(libraryPath));
  }
}

// The directory the rows' tree is made in, one for the whole run: the rows'
// figures depend on the length of its path.
const rescatTempDir& matrixScratch() {
  static const rescatTempDir scratch;
  return scratch;
}

class FaultMatrixTest : public testing::TestWithParam<matrixRow> {};

TEST_P(FaultMatrixTest, EveryFailureSaysWhatTheToolPromises) {
  const matrixRow& row = GetParam();
#ifdef _WIN32
  if (!row.onWindows) {
    GTEST_SKIP() << "a Windows build under test cannot make this row happen, or prints other "
                    "record lines";
  }
#endif
  runRow(row, matrixScratch());
}

INSTANTIATE_TEST_SUITE_P(FaultMatrix, FaultMatrixTest,
                         testing::ValuesIn(matrixRows((matrixScratch().path / "t").string())),
                         [](const testing::TestParamInfo<matrixRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
