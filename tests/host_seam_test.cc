// The test seam's own contract: which calls a fault takes, what the caller
// then sees, the counting and the log, and the clean-up of what a stopped
// run leaves open.
#include "host/host_seam.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_exit.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_version.h"
#include "kit/faults.h"
#include "kit/open_files.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The record of the planned failures below.
const hostError ACCESS_FAILED = hostSeamError(-2, "access failed", "access", "planned", EACCES);

// Each test runs against a temporary directory of its own holding a ten-byte file, so a call that
// no fault takes does real work and its effect can be checked.
class HostSeamTest : public testing::Test {
 protected:
  HostSeamTest() : file(tmp.write("real", "0123456789").string()) {}

  // Which of the first n calls of hostFileAccess on a readable file fail.
  std::string failingAccesses(hostSeam& seam, int n) {
    // The scope ends with this function, but the counts stay in the seam, so the caller can still
    // read them afterwards.
    hostSeamScope scope(seam);
    std::string pattern;
    for (int i = 0; i < n; ++i) {
      hostError err{};
      pattern += hostFileAccess(file.c_str(), HOST_ACCESS_READ, &err) == 0 ? '.' : 'F';
    }
    return pattern;
  }

  // Must stay above file: members are built in the order of declaration, and the initialiser of
  // file already writes into tmp.
  rescatTempDir tmp;
  std::string file;
};

TEST_F(HostSeamTest, NthAndTimesChooseTheCalls) {
  // nth counts from 1, and times is how many calls in a row fail from there on; 0 means all that
  // follow. The pattern has one character for each of six calls.
  struct Case {
    int nth;
    int times;
    const char* pattern;
  };
  // For {2, 2} calls 2 and 3 fail, which gives ".FF..."; {4, 0} fails from call 4 to the end; {7,
  // 1} lies past the sixth call and so leaves no mark.
  const std::vector<Case> cases = {
      {1, 1, "F....."}, {2, 2, ".FF..."}, {4, 0, "...FFF"}, {7, 1, "......"}, {1, 0, "FFFFFF"}};
  for (const Case& c : cases) {
    // A fresh seam for each case, because nth is measured against the seam's running count.
    hostSeam seam;
    seam.faults_hostSeam = {rescatFailing(hostCall::fileAccess, c.nth, ACCESS_FAILED, c.times)};
    EXPECT_EQ(failingAccesses(seam, 6), c.pattern) << c.nth << "/" << c.times;
    // Calls answered by a fault count just like those that reach the host.
    EXPECT_EQ(rescatCalls(seam, hostCall::fileAccess), 6);
  }
  // The first fault that covers a call answers it.
  hostSeam seam;
  // Call 2 is covered by both faults. The second covers calls 1 to 3 by number, not three answers
  // of its own, so the overlap does not push it on to call 4.
  seam.faults_hostSeam = {rescatFailing(hostCall::fileAccess, 2, ACCESS_FAILED, 1),
                          rescatFailing(hostCall::fileAccess, 1, ACCESS_FAILED, 3)};
  EXPECT_EQ(failingAccesses(seam, 4), "FFF.");
}

TEST_F(HostSeamTest, TheRecordAndThePlannedResultReachTheCaller) {
  hostSeam seam;
  const hostFault write = rescatFailing(
      hostCall::fileWrite, 1, hostSeamError(-2, "write failed", "write", "lib.so", ENOSPC));
  // An answer, unlike a failure, hands the caller a chosen result, here 7.
  const hostFault seek = rescatAnswering(hostCall::fileSeek, 1, 7);
  seam.faults_hostSeam = {write, seek};
  hostSeamScope scope(seam);

  hostError err{};
  hostFile* handle = hostFileOpen(file.c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(hostFileWrite(handle, "AB", 2, &err), -1);  // the usual failure value
  // Compares the whole record as raw bytes, so each field has to arrive as planned, not just the
  // code.
  EXPECT_EQ(std::memcmp(&err, &write.error_hostFault, sizeof err), 0);
  EXPECT_EQ(hostFileSeek(handle, HOST_SEEK_SET, 0, &err), 7);
  // The second write reaches the file.
  EXPECT_EQ(hostFileWrite(handle, "AB", 2, &err), 2);
  EXPECT_EQ(hostFileClose(handle, &err), 0);
  EXPECT_EQ(rescatReadFile(file), "AB23456789");
}

TEST(HostSeam, PlannedTexts) {
  hostSeam seam;
  hostFault env{hostCall::getEnv};
  env.text_hostFault = "C:\\zentra";
  // The second argument is nth. With no text set, the fault answers 0, as for a variable that has
  // no value.
  hostFault unset{hostCall::getEnv, 2};
  hostFault message{hostCall::osErrorMessage};
  message.text_hostFault = "planned message";
  hostFault noMessage{hostCall::osErrorMessage, 2};
  hostFault line{hostCall::sysInfoLine};
  line.text_hostFault = "System: planned\n";
  // This result comes back as it stands, whereas the planned getEnv text above is answered with
  // its length, 9.
  line.result_hostFault = 3;
  seam.faults_hostSeam = {env, unset, message, noMessage, line};
  rescatScopedEnv real{{"RESCAT_T_SEAM", "real"}};
  hostSeamScope scope(seam);

  // Exactly enough for the nine characters of the planned value and the terminator.
  char buffer[10];
  EXPECT_EQ(hostGetEnv("RESCAT_T_SEAM", 13, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "C:\\zentra");
  EXPECT_EQ(hostGetEnv("RESCAT_T_SEAM", 13, buffer, sizeof buffer), 0);
  EXPECT_EQ(hostGetEnv("RESCAT_T_SEAM", 13, buffer, sizeof buffer), 4);  // the real value
  EXPECT_STREQ(buffer, "real");
  // A planned value that does not fit is refused, as the platform refuses one.
  seam.faults_hostSeam.push_back(env);
  // Three getEnv calls have been made by now, and changing the list of faults does not restart the
  // count, so the next call is number 4.
  seam.faults_hostSeam.back().nth_hostFault = 4;
  // One byte short: the nine characters would fit, but not their terminator.
  char small[9];
  EXPECT_EQ(hostGetEnv("RESCAT_T_SEAM", 13, small, sizeof small), -1);

  char text[80];
  // Calls are counted by kind, so this is call 1 of hostOsErrorMessage despite the four hostGetEnv
  // calls before it.
  EXPECT_EQ(hostOsErrorMessage(ENOENT, text, sizeof text), 1);
  EXPECT_STREQ(text, "planned message");
  EXPECT_EQ(hostOsErrorMessage(ENOENT, text, sizeof text), 0);
  EXPECT_EQ(hostSysInfoLine(0, text, sizeof text), 3);
  EXPECT_STREQ(text, "System: planned\n");
}

TEST_F(HostSeamTest, CountsAndLogsEveryCallInOrder) {
  hostSeam seam;
  {
    hostSeamScope scope(seam);
    hostError err{};
    hostFile* handle = hostFileOpen(file.c_str(), HOST_FILE_READ, &err);
    char buffer[4];
    hostFileRead(handle, buffer, sizeof buffer, &err);
    hostFileRead(handle, buffer, sizeof buffer, &err);
    hostFileClose(handle, &err);
    // The allocation ends up in the log, but the free does not: the expected list below stops at
    // memAlloc.
    hostMemFree(hostMemAlloc(16));
  }
  hostError err{};
  hostFileAccess(file.c_str(), HOST_ACCESS_READ, &err);  // no seam: not counted
  EXPECT_EQ(seam.log_hostSeam,
            (std::vector<hostCall>{hostCall::fileOpen, hostCall::fileRead, hostCall::fileRead,
                                   hostCall::fileClose, hostCall::memAlloc}));
  EXPECT_EQ(rescatCalls(seam, hostCall::fileRead), 2);
  EXPECT_EQ(rescatCalls(seam, hostCall::fileAccess), 0);
  EXPECT_STREQ(hostCallName(hostCall::fileRead), "hostFileRead");
  EXPECT_STREQ(hostCallName(hostCall::libVersion), "hostLibVersion");
}

TEST(HostSeam, ScopesNestAndRestore) {
  hostSeam outer;
  hostSeam inner;
  EXPECT_EQ(hostSeamInstalled(), nullptr);
  {
    hostSeamScope a(outer);
    {
      hostSeamScope b(inner);
      EXPECT_EQ(hostSeamInstalled(), &inner);
      // With two scopes open, the inner seam alone counts this call; the outer count would
      // otherwise reach 2.
      hostMemFree(hostMemAlloc(1));
    }
    EXPECT_EQ(hostSeamInstalled(), &outer);
    hostMemFree(hostMemAlloc(1));
  }
  EXPECT_EQ(hostSeamInstalled(), nullptr);
  EXPECT_EQ(rescatCalls(inner, hostCall::memAlloc), 1);
  EXPECT_EQ(rescatCalls(outer, hostCall::memAlloc), 1);
}

TEST_F(HostSeamTest, AScopeReleasesWhatAStoppedRunLeftOpen) {
  // Negative where descriptors cannot be counted; the comparison at the end is then left out.
  const int before = rescatOpenDescriptors();
  hostSeam seam;
  const std::string pattern = tmp.path.string() + "\\*";
  {
    hostSeamScope scope(seam);
    hostError err{};
    // The pointer is dropped on purpose: this block, and the file and directory opened below, are
    // left for the scope to release.
    ASSERT_NE(hostMemAlloc(64), nullptr);
    void* freed = hostMemAlloc(8);
    // A block freed in the normal way leaves the seam's list, which is why one block, not two, is
    // expected below.
    hostMemFree(freed);
    ASSERT_NE(hostFileOpen(file.c_str(), HOST_FILE_READ, &err), nullptr);
    ASSERT_NE(hostDirOpen(pattern.c_str(), &err), nullptr);
    EXPECT_EQ(seam.blocks_hostSeam.size(), 1u);
    EXPECT_EQ(seam.files_hostSeam.size(), 1u);
    EXPECT_EQ(seam.dirs_hostSeam.size(), 1u);
    // While the enumeration lives, the directory is taken.
    hostError loop{};
    EXPECT_EQ(hostDirOpen(pattern.c_str(), &loop), nullptr);
    EXPECT_EQ(loop.code_hostError, HOST_ERROR_LOOP);
  }
  EXPECT_TRUE(seam.blocks_hostSeam.empty());
  EXPECT_TRUE(seam.files_hostSeam.empty());
  EXPECT_TRUE(seam.dirs_hostSeam.empty());
  // The enumeration is gone: the directory opens again.
  hostError err{};
  hostDir* dir = hostDirOpen(pattern.c_str(), &err);
  EXPECT_NE(dir, nullptr);
  // Closed before the descriptors are counted, so that this second enumeration does not upset the
  // comparison.
  hostDirClose(dir, &err);
  if (before >= 0) {
    EXPECT_EQ(rescatOpenDescriptors(), before) << "the file was not closed";
  }
}

TEST_F(HostSeamTest, APlannedCloseFailureStillCloses) {
  const int before = rescatOpenDescriptors();
  if (before < 0) {
    GTEST_SKIP() << "no /proc/self/fd here";
  }
  hostSeam seam;
  // The fault changes what the caller is told, not what happens to the file: the close reports
  // EACCES, yet the descriptor count must return to its earlier value.
  seam.faults_hostSeam = {rescatFailing(hostCall::fileClose, 1, ACCESS_FAILED)};
  hostSeamScope scope(seam);
  hostError err{};
  hostFile* handle = hostFileOpen(file.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(hostFileClose(handle, &err), -1);
  EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(EACCES));
  // The handle has to leave the list even though the close reported failure, or the end of the
  // scope would find it there as still open.
  EXPECT_TRUE(seam.files_hostSeam.empty());
  EXPECT_EQ(rescatOpenDescriptors(), before);
}

TEST(HostSeam, PlannedAllocationFailure) {
  hostSeam seam;
  // No record and no result are given: for an allocation, the default answer is a null pointer.
  seam.faults_hostSeam = {hostFault{hostCall::memAlloc, 2}};
  hostSeamScope scope(seam);
  void* first = hostMemAlloc(4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(hostMemAlloc(4), nullptr);
  hostMemFree(first);
  // The refused allocation left no entry behind, so freeing the first block empties the list.
  EXPECT_TRUE(seam.blocks_hostSeam.empty());
}

}  // namespace
