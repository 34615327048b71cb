// Fault sweeps: every host call of a clean run is made to fail in turn, one
// run per call, and each run must end as the tool promises: a completed
// mode with everything it allocated released, or a failure status after an
// "Error: " line, and never a crash or a failure that goes unreported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_seam.h"
#include "host/host_version.h"
#include "image/layout.h"
#include "kit/faults.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

struct sweepCase {
  const char* name;
  std::vector<std::string> args;
  std::set<int> statuses;  // the exit statuses a failed call may lead to
  // Calls whose failure the mode is built to absorb without a word.
  std::set<hostCall> silent;
  // What the output must hold after a failure status.
  std::vector<std::string> failureTexts = {"Error: "};
  // What the output must not hold after a failure status.
  std::string neverOnFailure = {};
  // A check of what every run, failed or not, left behind.
  std::function<void()> afterEach = {};
};

// In the walk a read that fails ends an enumeration as its end does, a close
// has nothing left to lose, a system error text that cannot be had only
// shortens a diagnostic, and a path split that cannot fail is only counted.
const std::set<hostCall> walkSilent = {hostCall::dirRead, hostCall::dirClose, hostCall::osErrorText,
                                       hostCall::osErrorMessage, hostCall::pathSplit};

// The report drops a line whose text the host does not give, and takes an
// unreadable ZEN_TZFILE or mode answer as "not set".
const std::set<hostCall> reportSilent = {
    hostCall::versionString, hostCall::licenceText, hostCall::sysInfoLine,
    hostCall::vfsMode,       hostCall::getEnv,      hostCall::pathSplit,
};

// The call counted at position index of log, and how many of its kind came
// up to and including it.
hostFault faultAt(const std::vector<hostCall>& log, std::size_t index) {
  const hostCall call = log[index];
  const auto nth =
      std::count(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(index) + 1, call);
  return rescatFailing(
      call, static_cast<int>(nth),
      hostSeamError(HOST_ERROR_SYSTEM, "planned failure", "sweep", "planned by the sweep", EIO));
}

void sweep(const sweepCase& c) {
  hostSeam clean;
  const rescatRunResult reference = rescatRunInProcess(c.args, clean);
  ASSERT_EQ(reference.status, 0) << c.name << "\n" << reference.out;
  ASSERT_EQ(reference.left, 0) << c.name;
  ASSERT_FALSE(clean.log_hostSeam.empty());
  if (c.afterEach) {
    c.afterEach();
  }
  for (std::size_t i = 0; i < clean.log_hostSeam.size(); ++i) {
    hostSeam seam;
    seam.faults_hostSeam = {faultAt(clean.log_hostSeam, i)};
    const hostFault& fault = seam.faults_hostSeam.front();
    SCOPED_TRACE(std::string(c.name) + ": " + hostCallName(fault.call_hostFault) + " call " +
                 std::to_string(fault.nth_hostFault));
    const rescatRunResult run = rescatRunInProcess(c.args, seam);
    // The messages: on standard output, or on standard error for -c.
    const std::string messages = run.out + run.err;
    EXPECT_TRUE(c.statuses.count(run.status)) << run.status << "\n" << messages;
    if (c.afterEach) {
      c.afterEach();
    }
    if (run.status == 0) {
      EXPECT_EQ(run.left, 0) << "a completed run released everything";
      if (run.out != reference.out && !c.silent.count(fault.call_hostFault)) {
        EXPECT_NE(messages.find("ZEN-27302: sweep"), std::string::npos)
            << "a failure that changed the output was reported\n"
            << messages;
      }
    } else {
      const bool said = std::any_of(
          c.failureTexts.begin(), c.failureTexts.end(),
          [&](const std::string& text) { return messages.find(text) != std::string::npos; });
      EXPECT_TRUE(said) << "a failure status came with its message\n" << messages;
      if (!c.neverOnFailure.empty()) {
        EXPECT_EQ(run.out.find(c.neverOnFailure), std::string::npos) << run.out;
      }
    }
  }
}

// A product home with both time zone files, and a small tree of data files
// beside it, one of them in a directory that is walked as a whole.
struct sweepTree {
  sweepTree() {
    rescatProductHome(dir.path / "home");
    dir.write("data/a.msb", "aaaa");
    dir.write("data/b.nlb", "bb");
    dir.write("data/sub/c.msb", "c");
    dir.write("data/attic/d.msb", "skipped");
  }
  std::string data(const std::string& entry) const { return (dir.path / "data" / entry).string(); }
  std::string home() const { return (dir.path / "home").string(); }

  rescatTempDir dir;
};

TEST(Sweep, ListingSurvivesEveryFailedCall) {
  sweepTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  const std::string list =
      tree.data("*.msb") + "  " + tree.data("") + " zencore/zoneinfo " + tree.data("missing/*.nlb");
  sweep({"-d", {"rescat", "-d", list, ".msb .nlb .dat"}, {0, 1}, walkSilent});
}

// The create phase measures each file as well: its close has nothing to
// lose, and a position it cannot have is the size warning.  A failed run
// never starts the source.
TEST(Sweep, CreatePhaseSurvivesEveryFailedCallAndFailsBeforeTheSource) {
  sweepTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  std::set<hostCall> silent = walkSilent;
  silent.insert({hostCall::fileClose, hostCall::fileTell});
  const std::string list = tree.data("*.msb") + " " + tree.data("");
  sweepCase c{"-c", {"rescat", "-c", list, ".msb .nlb .dat", "sw"}, {0, 1}, silent};
  c.neverOnFailure = "/* Generated by rescat";
  sweep(c);
}

// The store phase, into a library made for the tree: every run either
// stores everything or fails with its message, and none writes a byte
// outside the array or changes the file's length.
TEST(Sweep, StorePhaseSurvivesEveryFailedCallAndNeverWritesOutsideTheArray) {
  sweepTree tree;
  const std::vector<rescatImageFile> files = {{tree.data("a.msb"), "aaaa"},
                                              {tree.data("a.msb"), "aaaa"},
                                              {tree.data("b.nlb"), "bb"},
                                              {tree.data("sub/c.msb"), "c"}};
  const rescatLibraryShape shape = rescatShapeFor(files);
  const std::string head = rescatFiller(3000, 1);
  const std::string tail = rescatFiller(500, 2);
  const std::filesystem::path library =
      tree.dir.write("lib.so", rescatLibraryBytes(shape, head, tail, 0));
  // A data file's close has nothing to lose, and the store version is a
  // number the host gives, never a failure.
  std::set<hostCall> silent = walkSilent;
  silent.insert({hostCall::fileClose, hostCall::libVersion});
  sweepCase c{"-s",
              {"rescat", "-s", library.string(), tree.data("*.msb") + " " + tree.data("")},
              {0, 1},
              silent};
  c.afterEach = [&] {
    const std::string bytes = rescatReadFile(library);
    ASSERT_EQ(bytes.size(), head.size() + 4 * std::size_t{shape.arrSize} + tail.size());
    EXPECT_EQ(bytes.compare(0, head.size(), head), 0) << "a byte before the array changed";
    EXPECT_EQ(bytes.compare(bytes.size() - tail.size(), tail.size(), tail), 0)
        << "a byte after the array changed";
  };
  sweep(c);
}

// The same into a library with headroom whose array holds an earlier
// store's bytes, with RESCAT_HEADROOM set: every run that completes (its
// store version set) leaves zeros wherever no record, name or contents go,
// and no run writes outside the array.
TEST(Sweep, StorePhaseWithHeadroomLeavesZerosAfterTheFilesWheneverItCompletes) {
  sweepTree tree;
  rescatScopedEnv env{{"RESCAT_HEADROOM", "25%"}};
  const std::vector<rescatImageFile> files = {{tree.data("a.msb"), "aaaa"},
                                              {tree.data("a.msb"), "aaaa"},
                                              {tree.data("b.nlb"), "bb"},
                                              {tree.data("sub/c.msb"), "c"}};
  rescatLibraryShape shape = rescatShapeFor(files);
  shape.arrSize += 40;
  const std::string head = rescatFiller(3000, 1);
  const std::string tail = rescatFiller(500, 2);
  const std::string before = rescatLibraryBytes(shape, head, tail, RESCAT_OLD_BYTE);
  const std::filesystem::path library = tree.dir.write("lib.so", before);
  // The clean run's library, which every completed run must equal (the
  // names as the walk spells them on the platform); its array ends in zeros
  // after the image.
  std::optional<std::string> stored;
  const std::size_t imageEnd = head.size() + rescatImageBytes(files);
  const std::size_t arrayEnd = head.size() + 4 * std::size_t{shape.arrSize};
  // A variable that cannot be read is one that is not set, as for every
  // variable the tool reads: the store then says nothing of the headroom.
  std::set<hostCall> silent = walkSilent;
  silent.insert({hostCall::fileClose, hostCall::libVersion, hostCall::getEnv});
  sweepCase c{"-s with headroom",
              {"rescat", "-s", library.string(), tree.data("*.msb") + " " + tree.data("")},
              {0, 1},
              silent};
  c.afterEach = [&] {
    const std::string bytes = rescatReadFile(library);
    ASSERT_EQ(bytes.size(), before.size());
    EXPECT_EQ(bytes.compare(0, head.size(), head), 0) << "a byte before the array changed";
    EXPECT_EQ(bytes.compare(bytes.size() - tail.size(), tail.size(), tail), 0)
        << "a byte after the array changed";
    const std::size_t header = head.size() + RESCAT_PATLEN;
    if (rescatWordAt(bytes, header + 4) == rescatWordAt(bytes, header)) {
      if (!stored) {
        stored = bytes;
        EXPECT_EQ(bytes.substr(imageEnd, arrayEnd - imageEnd),
                  std::string(arrayEnd - imageEnd, '\0'));
      }
      EXPECT_TRUE(rescatSameBytes(bytes, *stored, head.size())) << "a completed store";
    }
    tree.dir.write("lib.so", before);
  };
  sweep(c);
}

TEST(Sweep, ReportSurvivesEveryFailedCall) {
  sweepTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  // -1 after a missing text or file, the start-up failure number otherwise.
  const std::set<int> statuses = {0, 255, HOST_VFS_NO_PROGRAM_DIRECTORY};
  const std::vector<std::string> failureTexts = {"Error: ",
                                                 "Version information cannot be obtained.\n"};
  sweep({"-v", {"rescat", "-v"}, statuses, reportSilent, failureTexts});
  sweep({"-t", {"rescat", "-t"}, statuses, reportSilent, failureTexts});
}

}  // namespace
