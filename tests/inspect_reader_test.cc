// rescat-inspect reading library files: an ELF library on every platform,
// then, in-process on library files laid out by the test, every failure of
// the host calls it makes, a sweep that fails each call of a clean list,
// extract and check in turn, and the walk's fatal failures as status 2.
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
#include "kit/faults.h"
#include "kit/library_bytes.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(60, 2);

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
// could not open), and nothing left open unless the walk failed.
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
