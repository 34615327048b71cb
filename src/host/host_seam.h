// The test seam of the host services.
//
// A test owns a hostSeam and installs it with hostSeamScope.  While it is
// installed, every service of HOST_CALLS below counts and logs its calls
// and, when the seam holds a fault for that call, returns the fault's answer
// instead of asking the system: the k-th hostFileWrite can fail with a
// chosen error record while everything else runs on the real host.  The
// other services are neither counted nor failed: the console output
// (hostPrintf, hostVPrintf, hostWrite, hostFlush, hostFormat), hostExit,
// hostMemFree, hostStrFind, hostMemCaseCompare, hostSetEnv,
// hostWorkingDirectory, hostResolvedDirectory (a name it cannot resolve is
// spelled by its text) and hostOsErrorIsMissing.  hostExit ends the process
// as it always does: nothing of the tool calls it, since every mode returns
// its status.  The seam releases what a run stopped from a watch leaves open
// (blocks, files, enumerations) when it is removed.
//
// With no seam installed (the shipped tool never installs one) each service
// pays one pointer test.  Calls from several threads at once (the store's
// workers) are counted and logged one at a time, in the order they come.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_tree.h"

// Every service a fault can be planned for, one row each: the call's name
// in the seam and the service's name as host.h spells it.  The order is the
// numbering of hostCall (and of calls_hostSeam); a new service goes last.
#define HOST_CALLS(X)                     \
  X(fileOpen, "hostFileOpen")             \
  X(fileRead, "hostFileRead")             \
  X(fileWrite, "hostFileWrite")           \
  X(fileCopy, "hostFileCopy")             \
  X(fileSeek, "hostFileSeek")             \
  X(fileTell, "hostFileTell")             \
  X(fileSize, "hostFileSize")             \
  X(fileLock, "hostFileLock")             \
  X(fileClose, "hostFileClose")           \
  X(fileAccess, "hostFileAccess")         \
  X(fileCreate, "hostFileCreate")         \
  X(dirOpen, "hostDirOpen")               \
  X(dirRead, "hostDirRead")               \
  X(dirClose, "hostDirClose")             \
  X(dirMake, "hostDirMake")               \
  X(memAlloc, "hostMemAlloc")             \
  X(getEnv, "hostGetEnv")                 \
  X(osErrorText, "hostOsErrorText")       \
  X(osErrorMessage, "hostOsErrorMessage") \
  X(tzFileLocate, "hostTzFileLocate")     \
  X(pathSplit, "hostPathSplit")           \
  X(vfsInit, "hostVfsInit")               \
  X(vfsMode, "hostVfsMode")               \
  X(versionBanner, "hostVersionBanner")   \
  X(versionString, "hostVersionString")   \
  X(licenceText, "hostLicenceText")       \
  X(sysInfoLine, "hostSysInfoLine")       \
  X(libVersion, "hostLibVersion")         \
  X(fileRename, "hostFileRename")         \
  X(fileRemove, "hostFileRemove")         \
  X(treeOpen, "hostTreeOpen")             \
  X(treeEnter, "hostTreeEnter")           \
  X(treeCreate, "hostTreeCreate")         \
  X(treeCommit, "hostTreeCommit")         \
  X(fileIdentity, "hostFileIdentity")     \
  X(pathIdentity, "hostPathIdentity")     \
  X(stdoutIdentity, "hostStdoutIdentity") \
  X(treeSweep, "hostTreeSweep")           \
  X(fileGetTime, "hostFileGetTime")       \
  X(fileSetTime, "hostFileSetTime")       \
  X(pathSetTime, "hostPathSetTime")       \
  X(pathSetTimeNow, "hostPathSetTimeNow") \
  X(pathTime, "hostPathTime")             \
  X(fileStamp, "hostFileStamp")           \
  X(pathStamp, "hostPathStamp")           \
  X(fileWriteAt, "hostFileWriteAt")       \
  X(processorCount, "hostProcessorCount") \
  X(fileClone, "hostFileClone")

enum class hostCall : int {
#define HOST_CALL_ENUMERATOR(call, name) call,
  HOST_CALLS(HOST_CALL_ENUMERATOR)  // fileOpen, fileRead, ...
#undef HOST_CALL_ENUMERATOR
  count_hostCall  // not a service: the number of them
};

inline constexpr int HOST_CALL_COUNT = static_cast<int>(hostCall::count_hostCall);

// The name of a service as it is spelled in host.h ("hostFileWrite").
const char* hostCallName(hostCall call);

// One planned answer: calls nth_hostFault to nth_hostFault + times_hostFault
// - 1 of call_hostFault (counting from 1; times 0 means every call from nth
// on) do not reach the system.  Instead the service copies error_hostFault
// into the caller's record (when the service takes one) and returns
// result_hostFault, or its usual failure value (null, -1, 0 texts) when that
// is empty.  Services that give a text (banner, version string, licence,
// system line, environment value, time zone path) give text_hostFault when
// it is set, with the result set to its length unless result_hostFault says
// otherwise (hostTzFileLocate: HOST_TZ_LOCATED, with size_hostFault as the
// file's size).  Texts are cut to the caller's buffer as the platform cuts
// them: an environment value that does not fit gives -1, a system line is
// left unterminated.  hostFileCopy copies copied_hostFault bytes for real
// before it fails (HOST_COPY_READ_FAILED unless result_hostFault says
// otherwise): a copy that stops midway.  hostDirRead names the entry
// text_hostFault when it is set, as the host names a name whose status
// fails.  hostPathSplit is only counted.
struct hostFault {
  hostCall call_hostFault;
  int nth_hostFault = 1;
  int times_hostFault = 1;
  hostError error_hostFault{};
  std::optional<std::int64_t> result_hostFault{};
  std::optional<std::string> text_hostFault{};
  std::uint32_t size_hostFault = 0;    // the size hostTzFileLocate gives with text_hostFault
  std::uint64_t copied_hostFault = 0;  // the bytes hostFileCopy copies before it fails
};

// How hostFileCopy copies while a seam is installed.
enum class hostCopyRoute {
  // Through hostFileRead and hostFileWrite, a buffer of HOST_COPY_BUFFER
  // bytes at a time: every read and write is counted, logged and failed as
  // planned, the same calls a copy loop of the caller's own would make.
  services,
  // The platform's copy, as the tool runs without a seam: the system's own
  // copy where it has one.
  system,
  // The platform's read-and-write copy, the system's own copy left out: the
  // way a copy goes that the system refuses (files on two file systems).
  systemByReading,
};

// The state a test owns.
struct hostSeam {
  std::vector<hostFault> faults_hostSeam;
  std::array<int, HOST_CALL_COUNT> calls_hostSeam{};  // calls so far, per service
  std::vector<hostCall> log_hostSeam;                 // every call, in order
  std::vector<void*> blocks_hostSeam;                 // live hostMemAlloc blocks
  std::vector<hostFile*> files_hostSeam;              // open files
  std::vector<hostDir*> dirs_hostSeam;                // open enumerations
  std::vector<hostTree*> trees_hostSeam;              // open trees (host.h)
  // Called at every call, with the call and its number, before any fault
  // is looked up: a test watches the run's progress from inside it (what
  // has reached standard output by the n-th open, say).
  std::function<void(hostCall, int)> watch_hostSeam;
  hostCopyRoute copy_hostSeam = hostCopyRoute::services;
  // What hostProcessorCount gives while the seam is installed: one, unless
  // the test asks for more, so that a run's calls come one after another
  // in the one order the seam numbers them by.
  int processors_hostSeam = 1;
};

// Installs seam for the lifetime of the scope; on the way out it closes the
// files and enumerations and frees the blocks that are still live (a run
// that a watch stopped leaves them), then restores the seam that was
// installed before.
class hostSeamScope {
 public:
  explicit hostSeamScope(hostSeam& seam);
  ~hostSeamScope();
  hostSeamScope(const hostSeamScope&) = delete;
  hostSeamScope& operator=(const hostSeamScope&) = delete;

 private:
  hostSeam* previous_;
};

// A fault of call for calls nth to nth + times - 1 (times 0: every call from
// nth on), answering with the service's usual failure.
hostFault hostSeamFault(hostCall call, int nth = 1, int times = 1);

// A record as a system failure fills it, for planning faults.
hostError hostSeamError(std::int32_t code, const char* message, const char* detail,
                        const char* info, std::uint32_t oserr);

// --- For the host's own front (host_services.cc) -------------------------

// Counts and logs a call of the installed seam.  The planned fault for it,
// with its record already copied into err (when err is not null), or null:
// then the call goes on to the system.  Null at once without a seam.
const hostFault* hostSeamEnter(hostCall call, hostError* err);
// The installed seam, or null.
hostSeam* hostSeamInstalled();
// Holds the seam's counts, log and lists for one thread while it updates
// them; taken only while a seam is installed.
std::unique_lock<std::recursive_mutex> hostSeamLock();
// Copies fault's planned text into buffer (size bytes) the way the platform
// would: cut to fit and terminated.  The planned result, or the text's length.
int hostSeamGiveText(const hostFault& fault, char* buffer, std::size_t size);
