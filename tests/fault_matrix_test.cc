// Every failure the tool reports, in one table: for each way a run can go
// wrong, how it is made to happen (real files, or a host call that the test
// seam fails) and everything the user is left with: standard output,
// standard error, the exit status and, for -s, the library file's bytes.
//
// The rows follow the tool's own order: the command line, memory, the walk,
// the create phase, the store phase before its first write and after it,
// and the report.  Each row runs in a fresh copy of one small tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "diagnostics/diagnostics.h"
#include "host/host.h"
#include "host/host_seam.h"
#include "image/layout.h"
#include "support/image_file.h"
#include "support/library_file.h"
#include "support/scoped_env.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Stands for the tree's directory in arguments, environment values and
// expected texts.
constexpr std::string_view TREE = "$T";

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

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

// The lines of a planned fault's record.
std::string plannedLines(const char* detail) {
  return rescatRecordLines(rescatPlannedError(detail));
}

matrixFault failing(hostCall call, int nth, const char* detail,
                    std::int32_t code = HOST_ERROR_SYSTEM) {
  matrixFault planned{hostSeamFault(call, nth)};
  planned.fault.error_hostFault = rescatPlannedError(detail, code);
  planned.nth = nth;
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
  matrixFault planned{hostSeamFault(call, nth, times)};
  planned.fault.result_hostFault = result;
  return planned;
}

// A text in place of the system's; for hostTzFileLocate a located file of
// 10 bytes.
matrixFault giving(hostCall call, int nth, const std::string& text) {
  matrixFault planned{hostSeamFault(call, nth)};
  planned.fault.text_hostFault = text;
  planned.fault.size_hostFault = 10;
  return planned;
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
  const char* name;
  runAs how;
  std::vector<std::string> args;  // from argv[1] on
  std::string expected;           // the whole of the row's stream(s)
  int status = 1;
  streams to = streams::out;
  std::vector<matrixFault> faults = {};
  std::vector<std::pair<std::string, std::string>> env = {};
  // The library file lib.so for the tree's files as the run names them.
  libraryMaker library = {};
  libraryAfter after = libraryAfter::notChecked;
  std::function<void(const fs::path&)> setup = {};
  // -c: the expected text is a warning, and a whole generated source follows.
  bool sourceFollows = false;
};

// The tree of every row: three data files below d (one of one chunk, one of
// two, one empty), a product home with both time zone files, and a home
// that holds only the small one.
void makeTree(const rescatTempDir& scratch) {
  scratch.write("t/d/a.msb", "hello");
  scratch.write("t/d/b.msb", rescatFiller(3000, 4));
  scratch.write("t/d/c.msb", "");
  scratch.write("t/home/zencore/zoneinfo/tzsmall.dat", "small");
  scratch.write("t/home/zencore/zoneinfo/tzlarge.dat", "large!");
  scratch.write("t/half/zencore/zoneinfo/tzsmall.dat", "small");
}

std::vector<rescatImageFile> treeFiles(const std::string& prefix) {
  return {{prefix + "d/a.msb", "hello"},
          {prefix + "d/b.msb", rescatFiller(3000, 4)},
          {prefix + "d/c.msb", ""}};
}

// Library files: HEAD, the array (marker, header, then OLD), TAIL.
const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(333, 2);
constexpr std::size_t ARRAY_AT = 100;
constexpr char OLD = '\xAA';

std::string libraryOf(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return rescatLibraryBytes({version, numFiles, arrSize}, HEAD, TAIL, OLD);
}

std::string madeFor(const std::vector<rescatImageFile>& files) {
  return rescatLibraryBytes(rescatShapeFor(files), HEAD, TAIL, OLD);
}

libraryMaker withHeader(std::uint32_t version, std::uint32_t numFiles, std::uint32_t arrSize) {
  return [=](const std::vector<rescatImageFile>&) { return libraryOf(version, numFiles, arrSize); };
}

std::uint64_t align8(std::uint64_t x) {
  return (x + 7) / 8 * 8;
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The report up to its underline, as this host gives it.
std::string reportHead() {
  std::string head = std::string(hostVersionBanner()) + hostVersionString(0) + "\n";
  char line[256];
  for (int index = 0;; ++index) {
    const int n = hostSysInfoLine(index, line, 254);
    if (n <= 0) {
      break;
    }
    const std::string text(line, static_cast<std::size_t>(std::min(n, 254)));
    if (!text.starts_with("Node name") && !text.starts_with("ZENTRA_HOME")) {
      head += text;
    }
  }
  return head + "\n\nTIMEZONE INFORMATION\n--------------------\n";
}

std::string usageText() {
  return rescatReadFile(rescatSourceDir() / "tests/golden/usage.txt");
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
  const std::string versions = " this=" + hex(hostLibVersion()) + " in rescatStore\n";

  // The in-process store's figures: three names of root + "/d/x.msb".
  const std::vector<rescatImageFile> files = treeFiles(root + "/");
  const std::uint64_t records = ARRAY_AT + 32;
  const std::uint64_t dataStart =
      16 * 3 + align8(3 * (root.size() + std::string_view("/d/a.msb").size() + 1));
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
  const std::string cutShort = libraryOf(hostLibVersion(), 3, words).substr(0, ARRAY_AT + 3111);

  // The create phase's limit, passed by the same names when two of the
  // files say 2 GiB - 1 bytes.
  const std::uint64_t needed = 32 + dataStart + 2 * align8(0x7FFFFFFF);

  const std::string head = reportHead();
  const std::string homeLine = "Operating in ZENTRA_HOME environment.\n\n";
  const std::string hint =
      "Make sure to specify a fully qualified and valid Zentra time zone file.\n";

  const auto openCall = hostCall::fileOpen;

  return {
      // The command line.
      {"no known mode", in, {"-x"}, usageText(), 255},
      {"-c without a directory list",
       in,
       {"-c"},
       "Error: too few arguments (argc >= 3 does not hold)\n",
       1,
       streams::err},
      {"-c with a symbol prefix of 8192 bytes",
       in,
       {"-c", list, ".msb", tooLong},
       "Error: the symbol prefix is too long (strlen(argv[4]) < 8192 does not hold)\n",
       1,
       streams::err},
      {"-d without a directory list",
       program,
       {"-d"},
       "Error: too few arguments (argc >= 3 does not hold)\n"},
      {"-d with a directory list of 8192 bytes",
       program,
       {"-d", tooLong},
       "Error: the directory list is too long (strlen(argv[2]) < 8192 does not hold)\n"},
      {"-d with an extension list of 8192 bytes",
       program,
       {"-d", "d/", tooLong},
       "Error: the extension list is too long (strlen(argv[3]) < 8192 does not hold)\n"},
      {"-s without a directory list",
       in,
       {"-s", library},
       "Error: too few arguments (argc >= 4 does not hold)\n",
       1,
       streams::out,
       {},
       {},
       madeFor,
       unchanged},
      {"-s with a library name of 8192 bytes",
       in,
       {"-s", tooLong, store},
       "Error: the library file name is too long (strlen(argv[2]) < 8192 does not hold)\n"},

      // Memory.
      {"-d: no memory for the catalog",
       in,
       {"-d", list},
       "Error: SlmMalloc failed in rescatDirectory\n",
       1,
       streams::out,
       {answering(hostCall::memAlloc, 1, 0)}},
      {"-c: no memory for the catalog",
       in,
       {"-c", list},
       "Error: SlmMalloc failed in rescatCreates\n",
       1,
       streams::out,
       {answering(hostCall::memAlloc, 1, 0)},
       home},
      {"-s: no memory for the catalog",
       in,
       {"-s", library, store},
       "Error: SlmMalloc failed in rescatStore\n",
       1,
       streams::out,
       {answering(hostCall::memAlloc, 1, 0)},
       {},
       madeFor,
       unchanged},
      {"no memory for a path",
       in,
       {"-d", list},
       "Error: SlmMalloc failed in rescatFilterFile for file name $T/d/a.msb\n",
       1,
       streams::out,
       {answering(hostCall::memAlloc, 2, 0)}},

      // The walk.
      {"a directory that cannot be opened",
       program,
       {"-d", "nope/*.msb d/*.msb"},
       "ZEN-27300: opendir failed, ENOENT\nZEN-27301: No such file or directory\n"
       "ZEN-27302: opendir\nZEN-27303: nope/*.msb\n"
       "\nThe catalog has 3 entries.\n"
       "0         :5          d/a.msb\n"
       "1         :3000       d/b.msb\n"
       "2         :0          d/c.msb\n",
       0},
      {"a name whose status cannot be read",
       program,
       {"-d", "d/*"},
       "\nThe catalog has 3 entries.\n"
       "0         :5          d/a.msb\n"
       "1         :3000       d/b.msb\n"
       "2         :0          d/c.msb\n",
       0,
       streams::out,
       {},
       {},
       {},
       libraryAfter::notChecked,
       [](const fs::path& tree) { fs::create_symlink("nowhere", tree / "d/ab.msb"); }},
      {"a read that fails ends the directory",
       in,
       {"-d", list},
       "\nThe catalog has 1 entries.\n0         :5          $T/d/a.msb\n",
       0,
       streams::out,
       {failing(hostCall::dirRead, 2, "readdir")}},
      {"a directory loop",
       program,
       {"-d", "d/*"},
       "Error: Directory loop at d/self/*\n"
       "ZEN-27300: directory loop, ELOOP\nZEN-27301: Too many levels of symbolic links\n"
       "ZEN-27302: opendir\nZEN-27303: d/self/*\n",
       1,
       streams::out,
       {},
       {},
       {},
       libraryAfter::notChecked,
       [](const fs::path& tree) { fs::create_symlink(".", tree / "d/self"); }},
      // Every read after the first gives a.msb once more.
      {"more than 4096 files",
       in,
       {"-d", list},
       "Error: Number of files exceeds the maximum of 4096\n",
       1,
       streams::out,
       {answering(hostCall::dirRead, 2, 0, 0)}},
      {"ZENTRA_HOME unset",
       in,
       {"-d", "zencore/zoneinfo"},
       "Error: Cannot get ZENTRA_HOME\n",
       1,
       streams::out,
       {giving(hostCall::tzFileLocate, 1, "/zh\\zencore\\zoneinfo\\tzsmall.dat")}},
      {"no small time zone file, which -c needs without the entry",
       program,
       {"-c", "d/*.msb"},
       "Error: Cannot get path and size of the 1 timezone file\n",
       1,
       streams::out,
       {},
       {{"ZENTRA_HOME", "$T/nohome"}}},
      {"no large time zone file",
       program,
       {"-d", "zencore/zoneinfo"},
       "Error: Cannot get path and size of the 2 timezone file\n",
       1,
       streams::out,
       {},
       {{"ZENTRA_HOME", "$T/half"}}},
      {"a time zone file outside ZENTRA_HOME",
       in,
       {"-d", "zencore/zoneinfo"},
       "Error: The 1 timezone file /elsewhere\\zencore\\zoneinfo\\tzsmall.dat does not lie in a "
       "directory below ZENTRA_HOME ($T/home)\n",
       1,
       streams::out,
       {giving(hostCall::tzFileLocate, 1, "/elsewhere\\zencore\\zoneinfo\\tzsmall.dat")},
       home},

      // The create phase: a failure leaves no line of the source.
      {"-c: a file that is not a regular one",
       program,
       {"-c", "d/*.msb"},
       "Error: Cannot open file d/pipe.msb\n"
       "ZEN-27300: not a regular file, EINVAL\nZEN-27301: Invalid argument\n"
       "ZEN-27302: open\nZEN-27303: d/pipe.msb\n",
       1,
       streams::out,
       {},
       home,
       {},
       libraryAfter::notChecked,
       [](const fs::path& tree) {
         const rescatShellResult made =
             rescatShell("mkfifo " + rescatShellQuote((tree / "d/pipe.msb").string()));
         ASSERT_EQ(made.status, 0) << made.output;
       }},
      {"-c: no seek to a file's end",
       in,
       {"-c", list},
       "Error: Cannot seek to the end of file $T/d/a.msb\n" + plannedLines("lseek"),
       1,
       streams::out,
       {failing(hostCall::fileSeek, 1, "lseek")},
       home},
      {"-c: a size that disagrees is only a warning",
       in,
       {"-c", list},
       "Error: File $T/d/a.msb, index number 0 has size = 5, but ftell returns 120\n",
       0,
       streams::out,
       {answering(hostCall::fileTell, 1, 120)},
       home,
       {},
       libraryAfter::notChecked,
       {},
       true},
      {"-c: more than an image can hold",
       in,
       {"-c", list},
       "Error: File $T/d/a.msb, index number 0 has size = 5, but ftell returns 2147483647\n"
       "Error: File $T/d/b.msb, index number 1 has size = 3000, but ftell returns 2147483647\n"
       "Error: The 3 files need " +
           std::to_string(needed) + " bytes, more than the 4294967288 bytes an image can hold\n",
       1,
       streams::out,
       {answering(hostCall::fileTell, 1, 0x7FFFFFFF, 2)},
       home},

      // The store phase before its first write: the library stays as it was.
      {"-s: no library",
       program,
       {"-s", "lib.so", "d/"},
       "Error: can't write to lib.so\nZEN-27300: open failed, ENOENT\n"
       "ZEN-27301: No such file or directory\nZEN-27302: open\nZEN-27303: lib.so\n"},
      {"-s: the library cannot be locked",
       in,
       {"-s", library, store},
       "Error: Cannot lock the target file $T/lib.so\n" + plannedLines("fcntl"),
       1,
       streams::out,
       {failing(hostCall::fileLock, 1, "fcntl")},
       {},
       madeFor,
       unchanged},
      {"-s: a read of the library fails",
       in,
       {"-s", library, store},
       "Error: marker not found in $T/lib.so\nError: version mismatch actual=0" + versions,
       1,
       streams::out,
       {failing(hostCall::fileRead, 1, "read")},
       {},
       madeFor,
       unchanged},
      {"-s: no marker",
       program,
       {"-s", "lib.so", "d/"},
       "Error: marker not found in lib.so\nError: version mismatch actual=0" + versions,
       1,
       streams::out,
       {},
       {},
       [](const std::vector<rescatImageFile>&) { return HEAD + TAIL; },
       unchanged},
      {"-s: another host version",
       program,
       {"-s", "lib.so", "d/"},
       "Error: version mismatch actual=2000000" + versions,
       1,
       streams::out,
       {},
       {},
       withHeader(0x02000000, 3, words),
       unchanged},
      {"-s: a header whose array no image has",
       program,
       {"-s", "lib.so", "d/"},
       "Error: The header in lib.so gives an array of 7 words, which no image has\n",
       1,
       streams::out,
       {},
       {},
       withHeader(hostLibVersion(), 3, 7),
       unchanged},
      {"-s: a library cut inside the array",
       program,
       {"-s", "lib.so", "d/"},
       "Error: The array in lib.so runs past the end of the file: 3112 bytes from 100, but the "
       "file has 3211 bytes\n",
       1,
       streams::out,
       {},
       {},
       [cutShort](const std::vector<rescatImageFile>&) { return cutShort; },
       unchanged},
      {"-s: the library's size cannot be had",
       in,
       {"-s", library, store},
       "Error: Cannot get the size of $T/lib.so\n" + plannedLines("fstat"),
       1,
       streams::out,
       {failing(hostCall::fileSize, 1, "fstat")},
       {},
       madeFor,
       unchanged},
      // An internal error of the host prints its own first line.
      {"-s: a file that cannot be read",
       in,
       {"-s", library, store},
       "Error: Cannot open file $T/d/b.msb\nRESCAT INTERNAL ERROR\nZEN-27302: access\n"
       "ZEN-27303: planned\n",
       1,
       streams::out,
       {failing(hostCall::fileAccess, 2, "access", HOST_ERROR_INTERNAL)},
       {},
       madeFor,
       unchanged},
      {"-s: fewer files reserved than cataloged",
       program,
       {"-s", "lib.so", "d/"},
       rescatCountMessage(2, 3),
       1,
       streams::outThenErr,
       {},
       {},
       withHeader(hostLibVersion(), 2, words),
       unchanged},
      {"-s: the names do not fit",
       program,
       {"-s", "lib.so", "d/"},
       "Error: Insufficient space to store names: the 3 names need 104 bytes of the array, which "
       "holds 84. Rerun both phases (rescat -c, then rescat -s) on the same files.\n",
       1,
       streams::outThenErr,
       {},
       {},
       withHeader(hostLibVersion(), 3, 21),
       unchanged},
      // b's last byte would end 3112 bytes from the marker.
      {"-s: the data does not fit",
       program,
       {"-s", "lib.so", "d/"},
       rescatSpaceMessage(words - 2, 3112),
       1,
       streams::outThenErr,
       {},
       {},
       withHeader(hostLibVersion(), 3, words - 2),
       unchanged},

      // The store phase from its first write on: only the array may change.
      {"-s: no seek to the names",
       in,
       {"-s", library, store},
       "Error: Cannot seek to " + position(48) + " in target file\n" + plannedLines("lseek"),
       1,
       streams::out,
       {failingAfter(hostCall::fileSeek, 1, hostCall::fileAccess, -1, "lseek")},
       {},
       madeFor,
       unchanged},
      {"-s: a name that cannot be written",
       in,
       {"-s", library, store},
       "Error: Cannot write name of $T/d/a.msb in the target file\n" + plannedLines("write"),
       1,
       streams::out,
       {failingAfter(hostCall::fileWrite, 1, hostCall::fileAccess, -1, "write")},
       {},
       madeFor,
       inside},
      // The store version goes in after the names, right before a's seek
      // and open.
      {"-s: no seek to the store version",
       in,
       {"-s", library, store},
       "Error: Cannot seek to vsn offset " + std::to_string(ARRAY_AT + 20) + " in file\n" +
           plannedLines("lseek"),
       1,
       streams::out,
       {failingBefore(hostCall::fileSeek, 2, openCall, 2, "lseek")},
       {},
       madeFor,
       inside},
      {"-s: the store version cannot be written",
       in,
       {"-s", library, store},
       "Error: Cannot write versin in the target file\n" + plannedLines("write"),
       1,
       streams::out,
       {failingBefore(hostCall::fileWrite, 1, openCall, 2, "write")},
       {},
       madeFor,
       inside},
      {"-s: no seek to a file's data",
       in,
       {"-s", library, store},
       progressA + "Error: Cannot seek to " + position(dataStart + 8) + " in target file\n" +
           plannedLines("lseek"),
       1,
       streams::out,
       {failingBefore(hostCall::fileSeek, 1, openCall, 3, "lseek")},
       {},
       madeFor,
       inside},
      {"-s: a data file that cannot be opened",
       in,
       {"-s", library, store},
       progressA + "Error: Cannot read file $T/d/b.msb\n" + plannedLines("open"),
       1,
       streams::out,
       {failing(openCall, 3, "open")},
       {},
       madeFor,
       inside},
      {"-s: a data file's read fails",
       in,
       {"-s", library, store},
       progressA + "Error: Cannot read file $T/d/b.msb\n" + plannedLines("read"),
       1,
       streams::out,
       {failingAfter(hostCall::fileRead, 1, openCall, 3, "read")},
       {},
       madeFor,
       inside},
      {"-s: a data file's bytes cannot be written",
       in,
       {"-s", library, store},
       progressA + "Error: Cannot write $T/d/b.msb in the target file\n" + plannedLines("write"),
       1,
       streams::out,
       {failingAfter(hostCall::fileWrite, 1, openCall, 3, "write")},
       {},
       madeFor,
       inside},
      {"-s: no seek to the records",
       in,
       {"-s", library, store},
       progress + "Error: Cannot seek to " + position(0) + " in target file\n" +
           plannedLines("lseek"),
       1,
       streams::out,
       {failingLast(hostCall::fileSeek, "lseek")},
       {},
       madeFor,
       inside},
      {"-s: the records cannot be written",
       in,
       {"-s", library, store},
       progress + "Error: Cannot write header in the target file\n" + plannedLines("write"),
       1,
       streams::out,
       {failingLast(hostCall::fileWrite, "write")},
       {},
       madeFor,
       inside},
      {"-s: the library's close reports a lost write",
       in,
       {"-s", library, store},
       progress + "Error: Cannot close the target file $T/lib.so\n" + plannedLines("close"),
       1,
       streams::out,
       {failingLast(hostCall::fileClose, "close")},
       {},
       madeFor,
       inside},

      // The report returns its status; it prints nothing after its error.
      {"-v: the file layer cannot start",
       in,
       {"-v"},
       "Error: Could not initialize KPF: 9\n",
       9,
       streams::out,
       {answering(hostCall::vfsInit, 1, HOST_VFS_NO_PROGRAM_DIRECTORY)}},
      {"-v: no version banner",
       in,
       {"-v"},
       "Version information cannot be obtained.\n",
       255,
       streams::out,
       {matrixFault{hostSeamFault(hostCall::versionBanner)}}},
      {"-v: no small time zone file",
       program,
       {"-v"},
       head + homeLine + "Error: Cannot get path of the small timezone file: 5\n" + hint,
       255,
       streams::out,
       {},
       {{"ZENTRA_HOME", "$T/nohome"}}},
      {"-t: ZEN_TZFILE names no valid file",
       program,
       {"-t"},
       head + homeLine +
           "Time zone file ../tz.dat set in ZEN_TZFILE environment variable will be used.\n"
           "Error: Time zone file ../tz.dat is invalid\n" +
           hint,
       255,
       streams::out,
       {},
       {{"ZENTRA_HOME", "$T/home"}, {"ZEN_TZFILE", "../tz.dat"}}},
      {"-v: no large time zone file",
       program,
       {"-v"},
       head + homeLine + "Small timezone file = $T/half\\zencore\\zoneinfo\\tzsmall.dat\n" +
           "Error: Cannot get path of the large timezone file: 5\n",
       255,
       streams::out,
       {},
       {{"ZENTRA_HOME", "$T/half"}}},
  };
}

// --- Running a row -------------------------------------------------------

// Library files are compared by their first difference, not dumped.
testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  if (actual.size() != expected.size()) {
    return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
  }
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin()).first;
  return testing::AssertionFailure() << "the first difference is at byte " << (at - actual.begin());
}

void expectLibrary(libraryAfter after, const std::string& before, const std::string& now) {
  ASSERT_EQ(now.size(), before.size()) << "the library's length changed";
  if (after == libraryAfter::unchanged) {
    EXPECT_TRUE(sameBytes(now, before)) << "the library changed";
    return;
  }
  const std::size_t marker = rescatMarkerIn(before).first;
  ASSERT_NE(marker, std::string::npos);
  const std::size_t end =
      marker + 4 * std::size_t{rescatHeaderWord(before, marker, RESCAT_HDR_ARRSIZE)};
  EXPECT_TRUE(sameBytes(std::string_view(now).substr(0, marker),
                        std::string_view(before).substr(0, marker)))
      << "a byte before the array changed";
  EXPECT_TRUE(sameBytes(std::string_view(now).substr(end), std::string_view(before).substr(end)))
      << "a byte after the array changed";
}

// A generated source: 138 lines, from the ownership notice to the closing
// brace of the last accessor.
void expectWholeSource(const std::string& text) {
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 138) << text;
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
  SCOPED_TRACE(row.name);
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
    args.push_back(replaceAll(arg, TREE, root));
  }
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [name, value] : row.env) {
    env.emplace_back(name, replaceAll(value, TREE, root));
  }

  const auto restore = [&] {
    if (row.library) {
      scratch.write("t/lib.so", before);
    }
  };
  const rescatRunResult run =
      inProcess ? runInProcess(row, args, env, restore) : rescatRunBinary(args, tree, env);
  const std::string out = replaceAll(run.out, root, TREE);
  const std::string err = replaceAll(run.err, root, TREE);
  EXPECT_EQ(run.status, row.status);
  switch (row.to) {
    case streams::out:
      if (row.sourceFollows) {
        ASSERT_TRUE(out.starts_with(row.expected)) << out.substr(0, 400);
        expectWholeSource(out.substr(row.expected.size()));
      } else {
        EXPECT_EQ(out, row.expected);
      }
      EXPECT_EQ(err, "");
      break;
    case streams::outThenErr:
      EXPECT_EQ(out, row.expected);
      EXPECT_EQ(err, row.expected);
      break;
    case streams::err:
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, row.expected);
      break;
  }
  if (row.library && row.after != libraryAfter::notChecked) {
    expectLibrary(row.after, before, rescatReadFile(libraryPath));
  }
}

#ifdef _WIN32
// Rows that a Windows build under test cannot make happen (a command line
// of 8192 bytes through cmd, a FIFO, a symbolic link), or whose record lines
// are the POSIX host's own texts; host_win32_test checks the Windows host's.
const std::set<std::string_view> NOT_ON_WINDOWS = {
    "-d with a directory list of 8192 bytes",
    "-d with an extension list of 8192 bytes",
    "a directory that cannot be opened",
    "a name whose status cannot be read",
    "a directory loop",
    "-c: a file that is not a regular one",
    "-s: no library",
};
#endif

TEST(FaultMatrix, EveryFailureSaysWhatTheToolPromises) {
  const rescatTempDir scratch;
  const std::string root = (scratch.path / "t").string();
  for (const matrixRow& row : matrixRows(root)) {
#ifdef _WIN32
    if (NOT_ON_WINDOWS.contains(row.name)) {
      continue;
    }
#endif
    runRow(row, scratch);
  }
}

}  // namespace
