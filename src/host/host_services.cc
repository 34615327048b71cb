// The portable front of the host services: each service gives the test seam
// its say (host_seam.h), refuses the arguments no platform takes, then asks
// the platform (host_sys.h).
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_memory.h"
#include "host/host_record.h"
#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_time.h"
#include "host/host_time_sys.h"
#include "host/host_version.h"

namespace {

// A refused argument: an internal error, the record naming the system call
// the service stands for on this platform.
void failArgument(hostError* err, const char* call, std::string_view info) {
  // HOST_ERROR_INTERNAL sets a caller's mistake apart from a failed system call. The system error
  // comes from hostSysNames, since no call was made that could have set one. hostFail accepts a
  // null err, so the services need not test it.
  hostFail(err, HOST_ERROR_INTERNAL, "invalid argument", call, info,
           hostSysNames.invalid_hostSysNaming);
}

// Lets a refusal fill its record even when the file itself is what is missing: info is then empty.
const char* infoOf(const hostFile* file) {
  return file != nullptr ? file->info_hostFile : "";
}

// Whether a read or write of count bytes from or to data can be made: the
// result must carry count.
bool transferable(const hostFile* file, const void* data, std::size_t count) {
  // A null buffer passes only with a count of 0. The limit is INT_MAX because the count comes back
  // as an int, where a larger one could turn negative and look like a failure.
  return file != nullptr && (data != nullptr || count == 0) && count <= INT_MAX;
}

// T follows the failure value, so a planned 64-bit result is narrowed to the service's own return
// type. A planned 0 is a result like any other, not a missing one.
template <typename T>
T faultResult(const hostFault& fault, T failure) {
  return fault.result_hostFault ? static_cast<T>(*fault.result_hostFault) : failure;
}

// Drops the first match. An item that is not listed, such as a file opened before the seam was
// installed, is passed over silently.
template <typename T>
void forget(std::vector<T>& live, T item) {
  auto it = std::find(live.begin(), live.end(), item);
  if (it != live.end()) {
    live.erase(it);
  }
}

}  // namespace

void* hostMemAlloc(std::size_t size) {
  // There is no record to fill: null is the only sign of failure. A planned fault gives null even
  // when it holds a result.
  if (hostSeamEnter(hostCall::memAlloc, nullptr) != nullptr) {
    return nullptr;
  }
  // malloc(0) may return null, so one byte is asked for instead; null then means that the
  // allocation failed.
  void* block = std::malloc(size != 0 ? size : 1);
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && block != nullptr) {
    const auto hold = hostSeamLock();
    seam->blocks_hostSeam.push_back(block);
  }
  return block;
}

void hostMemFree(void* block) {
  if (block == nullptr) {
    return;
  }
  if (hostSeam* seam = hostSeamInstalled()) {
    const auto hold = hostSeamLock();
    // The block leaves the list before it is freed, or the scope would free it a second time.
    forget(seam->blocks_hostSeam, block);
  }
  std::free(block);
}

hostFile* hostFileOpen(const char* path, int mode, hostError* err) {
  // The call is counted before its arguments are checked, so a refused call takes a number too,
  // and a fault planned for a later call has to allow for it.
  if (hostSeamEnter(hostCall::fileOpen, err) != nullptr) {
    return nullptr;
  }
  if (path == nullptr ||
      (mode != HOST_FILE_READ && mode != HOST_FILE_UPDATE && mode != HOST_FILE_READ_KNOWN)) {
    failArgument(err, hostSysNames.fileOpen_hostSysNaming, hostTextOf(path));
    return nullptr;
  }
  hostFile* file = hostSysFileOpen(path, mode, err);
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && file != nullptr) {
    const auto hold = hostSeamLock();
    // Listed only once the open has succeeded. hostFileClose takes the file off again, and the
    // scope closes what is still there.
    seam->files_hostSeam.push_back(file);
  }
  return file;
}

namespace {

// A read through the seam with the platform's read (all of count, or once).
int readThrough(hostFile* file, void* buffer, std::size_t count, hostError* err,
                int (*read)(hostFile*, void*, std::size_t, hostError*)) {
  // Both read services are counted as fileRead, so a fault for the third read hits whichever of
  // the two makes it.
  if (const hostFault* fault = hostSeamEnter(hostCall::fileRead, err)) {
    return faultResult(*fault, -1);
  }
  if (!transferable(file, buffer, count)) {
    failArgument(err, hostSysNames.fileRead_hostSysNaming, infoOf(file));
    return -1;
  }
  // The position a seek left no longer holds once a read moves the file. It is dropped before the
  // call because a read that fails may have moved the file as well.
  file->position_hostFile = -1;
  return read(file, buffer, count, err);
}

}  // namespace

int hostFileRead(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  return readThrough(file, buffer, count, err, hostSysFileRead);
}

// Differs from hostFileRead only in the platform function it hands on; the seam's count, the
// checks and the dropped position are shared.
int hostFileReadOnce(hostFile* file, void* buffer, std::size_t count, hostError* err) {
  return readThrough(file, buffer, count, err, hostSysFileReadOnce);
}

int hostFileWrite(hostFile* file, const void* bytes, std::size_t count, hostError* err) {
  // The planned result goes back as it stands and nothing reaches the file. A result below count
  // therefore plays a short write.
  if (const hostFault* fault = hostSeamEnter(hostCall::fileWrite, err)) {
    return faultResult(*fault, -1);
  }
  if (!transferable(file, bytes, count)) {
    failArgument(err, hostSysNames.fileWrite_hostSysNaming, infoOf(file));
    return -1;
  }
  // Dropped before the write, as in readThrough, so that a failed write leaves no outdated
  // position either.
  file->position_hostFile = -1;
  return hostSysFileWrite(file, bytes, count, err);
}

int hostFileWriteAt(hostFile* file, const void* bytes, std::size_t count, std::int64_t position,
                    hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileWriteAt, err)) {
    return faultResult(*fault, -1);
  }
  // A negative position is refused along with a bad buffer or count, before anything is written.
  if (!transferable(file, bytes, count) || position < 0) {
    failArgument(err, hostSysNames.fileWriteAt_hostSysNaming, infoOf(file));
    return -1;
  }
  // No reset of the position a seek left: a positioned write leaves it
  // where it was (POSIX), and where it does not (Windows) none is kept; the
  // store's threads write the one library at once.
  return hostSysFileWriteAt(file, bytes, count, position, err);
}

std::int64_t hostFileCopy(hostFile* from, hostFile* to, std::size_t count, hostError* err) {
  hostSeam* seam = hostSeamInstalled();
  // The whole copy and the planned partial one share this lambda, so both take the route the seam
  // asks for. The byte count and the record are parameters because the partial copy changes both.
  const auto copy = [&](std::size_t bytes, hostError* record) -> std::int64_t {
    // Through the services, each read and write refuses a missing file itself.
    if (seam != nullptr && seam->copy_hostSeam == hostCopyRoute::services) {
      // The inner reads and writes enter the seam in their turn, so one hostFileCopy can add to
      // the counts of fileCopy, fileRead and fileWrite, and a fault planned for a read or write
      // can end it early.
      return hostCopyByReading(from, to, bytes, hostFileRead, hostFileWrite, record);
    }
    // The result tells the side that failed: a missing source is a read failure, a missing target
    // a write failure. With both missing, the source decides.
    if (from == nullptr || to == nullptr) {
      failArgument(record, hostSysNames.fileCopy_hostSysNaming, infoOf(from));
      return from == nullptr ? HOST_COPY_READ_FAILED : HOST_COPY_WRITE_FAILED;
    }
    // True without a seam and for the system route. What is left is systemByReading, which turns
    // the system's own copy off.
    const bool kernel = seam == nullptr || seam->copy_hostSeam == hostCopyRoute::system;
    from->position_hostFile = -1;
    to->position_hostFile = -1;
    return hostSysFileCopy(from, to, bytes, kernel, record);
  };
  if (const hostFault* fault = hostSeamEnter(hostCall::fileCopy, err)) {
    // A copy that stops midway: what comes before the failure is copied.
    if (fault->copied_hostFault > 0) {
      // err already holds the planned record, so the partial copy reports into one that is thrown
      // away.
      hostError ignored{};
      // The smaller amount is copied: for a count of 4096, a plan of 1000 copies 1000 bytes and a
      // plan of 5000 copies 4096. Comparing in 64 bits before the cast keeps a large plan from
      // wrapping where size_t is narrower.
      copy(static_cast<std::size_t>(std::min<std::uint64_t>(fault->copied_hostFault, count)),
           &ignored);
    }
    // Returned whatever the partial copy came to, even if that copy failed by itself.
    return faultResult(*fault, HOST_COPY_READ_FAILED);
  }
  return copy(count, err);
}

int hostFileSeek(hostFile* file, int origin, std::int64_t offset, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileSeek, err)) {
    return faultResult(*fault, -1);
  }
  // The origin must be one of these two. The offset is not judged here; a negative one goes on to
  // the platform.
  if (file == nullptr || (origin != HOST_SEEK_SET && origin != HOST_SEEK_END)) {
    failArgument(err, hostSysNames.fileSeek_hostSysNaming, infoOf(file));
    return -1;
  }
  return hostSysFileSeek(file, origin, offset, err);
}

std::int32_t hostFileTell(hostFile* file, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileTell, err)) {
    // The typed -1 makes faultResult return 32 bits, the width of this service, so a planned
    // result has to fit that range.
    return faultResult(*fault, std::int32_t{-1});
  }
  if (file == nullptr) {
    failArgument(err, hostSysNames.fileTell_hostSysNaming, "");
    return -1;
  }
  return hostSysFileTell(file, err);
}

std::int64_t hostFileSize(hostFile* file, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileSize, err)) {
    // Here T has 64 bits, so a planned size such as 5000000000 comes back whole.
    return faultResult(*fault, std::int64_t{-1});
  }
  if (file == nullptr) {
    failArgument(err, hostSysNames.fileSize_hostSysNaming, "");
    return -1;
  }
  return hostSysFileSize(file, err);
}

int hostFileLock(hostFile* file, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileLock, err)) {
    return faultResult(*fault, -1);
  }
  if (file == nullptr) {
    failArgument(err, hostSysNames.fileLock_hostSysNaming, "");
    return -1;
  }
  return hostSysFileLock(file, err);
}

int hostFileClone(hostFile* from, hostFile* to, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileClone, err)) {
    return faultResult(*fault, -1);
  }
  if (from == nullptr || to == nullptr) {
    // The record names the target, whichever of the two files is missing; info is empty when it is
    // the target.
    failArgument(err, hostSysNames.fileClone_hostSysNaming, infoOf(to));
    return -1;
  }
  // Both positions are dropped before the platform is asked, so neither file keeps one from before
  // the clone, whether it succeeds or not.
  from->position_hostFile = -1;
  to->position_hostFile = -1;
  return hostSysFileClone(from, to, err);
}

int hostFileClose(hostFile* file, hostError* err) {
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && file != nullptr) {
    const auto hold = hostSeamLock();
    // The file leaves the list before it is closed, so the scope cannot close the same handle
    // again.
    forget(seam->files_hostSeam, file);
  }
  // A planned failure still closes the file: the handle is gone either way.
  const hostFault* fault = hostSeamEnter(hostCall::fileClose, err);
  hostError ignored{};
  // With a fault, err already carries the planned record; the real close writes to ignored so as
  // not to overwrite it.
  hostError* record = fault != nullptr ? &ignored : err;
  int result = -1;
  if (file == nullptr) {
    failArgument(record, hostSysNames.fileClose_hostSysNaming, "");
  } else {
    result = hostSysFileClose(file, record);
  }
  // A planned fault decides the result even when the real close went well. Without one it is the
  // platform's answer, or -1 for a null file.
  return fault != nullptr ? faultResult(*fault, -1) : result;
}

int hostFileAccess(const char* path, int mode, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileAccess, err)) {
    return faultResult(*fault, -1);
  }
  // HOST_ACCESS_READ is the one mode accepted; any other is refused with the path in the record.
  if (path == nullptr || mode != HOST_ACCESS_READ) {
    failArgument(err, hostSysNames.fileAccess_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysFileAccess(path, mode, err);
}

int hostFileStamp(hostFile* file, hostStamp* stamp, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileStamp, err)) {
    return faultResult(*fault, -1);
  }
  if (file == nullptr || stamp == nullptr) {
    failArgument(err, hostSysNames.fileStamp_hostSysNaming, infoOf(file));
    return -1;
  }
  return hostSysFileStamp(file, stamp, err);
}

int hostPathStamp(const char* path, hostStamp* stamp, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::pathStamp, err)) {
    return faultResult(*fault, -1);
  }
  if (path == nullptr || stamp == nullptr) {
    failArgument(err, hostSysNames.pathStamp_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysPathStamp(path, stamp, err);
}

hostFile* hostFileCreate(const char* path, hostError* err) {
  if (hostSeamEnter(hostCall::fileCreate, err) != nullptr) {
    return nullptr;
  }
  if (path == nullptr) {
    failArgument(err, hostSysNames.fileCreate_hostSysNaming, "");
    return nullptr;
  }
  hostFile* file = hostSysFileCreate(path, err);
  // A created file is listed like an opened one, so hostFileClose and the scope treat both alike.
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && file != nullptr) {
    const auto hold = hostSeamLock();
    seam->files_hostSeam.push_back(file);
  }
  return file;
}

int hostFileRename(const char* from, const char* to, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileRename, err)) {
    return faultResult(*fault, -1);
  }
  if (from == nullptr || to == nullptr) {
    // The record carries the new name, also when the old one is what is missing.
    failArgument(err, hostSysNames.fileRename_hostSysNaming, hostTextOf(to));
    return -1;
  }
  return hostSysFileRename(from, to, err);
}

int hostFileRemove(const char* path, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileRemove, err)) {
    return faultResult(*fault, -1);
  }
  if (path == nullptr) {
    failArgument(err, hostSysNames.fileRemove_hostSysNaming, "");
    return -1;
  }
  return hostSysFileRemove(path, err);
}

int hostFileIdentity(hostFile* file, hostFileId* id, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileIdentity, err)) {
    return faultResult(*fault, -1);
  }
  if (file == nullptr || id == nullptr) {
    failArgument(err, hostSysNames.fileIdentity_hostSysNaming, infoOf(file));
    return -1;
  }
  return hostSysFileIdentity(file, id, err);
}

int hostPathIdentity(const char* path, hostFileId* id, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::pathIdentity, err)) {
    return faultResult(*fault, -1);
  }
  // Null is tested before path[0] is read. An empty path is refused as well, so the platform gets
  // a name of at least one character.
  if (path == nullptr || path[0] == '\0' || id == nullptr) {
    failArgument(err, hostSysNames.pathIdentity_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysPathIdentity(path, id, err);
}

int hostStdoutIdentity(hostFileId* id, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::stdoutIdentity, err)) {
    return faultResult(*fault, -1);
  }
  if (id == nullptr) {
    failArgument(err, hostSysNames.stdoutIdentity_hostSysNaming, "");
    return -1;
  }
  return hostSysStdoutIdentity(id, err);
}

hostDir* hostDirOpen(const char* pattern, hostError* err) {
  if (hostSeamEnter(hostCall::dirOpen, err) != nullptr) {
    return nullptr;
  }
  if (pattern == nullptr) {
    failArgument(err, hostSysNames.dirOpen_hostSysNaming, "");
    return nullptr;
  }
  hostDir* dir = hostSysDirOpen(pattern, err);
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && dir != nullptr) {
    seam->dirs_hostSeam.push_back(dir);
  }
  return dir;
}

int hostDirRead(hostDir* dir, hostError* err, hostDirEntry* entry) {
  if (const hostFault* fault = hostSeamEnter(hostCall::dirRead, err)) {
    if (fault->text_hostFault && entry != nullptr) {
      // The planned name is cut to the entry's field and its length is dropped, as the answer is
      // the planned result or -1. The entry's other fields stay as they were.
      hostSeamGiveText(*fault, entry->name_hostDirEntry, sizeof entry->name_hostDirEntry);
    }
    return faultResult(*fault, -1);
  }
  if (dir == nullptr || entry == nullptr) {
    failArgument(err, hostSysNames.dirRead_hostSysNaming, "");
    return -1;
  }
  return hostSysDirRead(dir, err, entry);
}

hostDirStatus hostDirLastStatus(const hostDir* dir) {
  // With a seam installed the platform is not asked, even about an enumeration it really opened;
  // the caller gets the same blank status as for null.
  if (dir == nullptr || hostSeamInstalled() != nullptr) {
    return hostDirStatus{};
  }
  return hostSysDirLastStatus(dir);
}

void hostDirClose(hostDir* dir, hostError* err) {
  if (hostSeam* seam = hostSeamInstalled(); seam != nullptr && dir != nullptr) {
    forget(seam->dirs_hostSeam, dir);
  }
  // The returned fault is not used: it has filled err, but the enumeration is closed all the same,
  // and a void service has no planned result to give.
  hostSeamEnter(hostCall::dirClose, err);
  if (dir == nullptr) {
    failArgument(err, hostSysNames.dirClose_hostSysNaming, "");
    return;
  }
  hostSysDirClose(dir, err);
}

int hostDirMake(const char* path, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::dirMake, err)) {
    return faultResult(*fault, -1);
  }
  if (path == nullptr) {
    failArgument(err, hostSysNames.dirMake_hostSysNaming, "");
    return -1;
  }
  return hostSysDirMake(path, err);
}

// No seam entry: it only tells an empty value from none, for messages.
bool hostEnvSet(const char* name) {
  return name != nullptr && hostSysEnvSet(name);
}

int hostGetEnv(const char* name, std::size_t nameLength, char* buffer, std::size_t size) {
  if (const hostFault* fault = hostSeamEnter(hostCall::getEnv, nullptr)) {
    // A fault without a text gives 0 unless a result is planned, and leaves the buffer untouched.
    if (!fault->text_hostFault) {
      return faultResult(*fault, 0);
    }
    // Like the platform: a value that does not fit with its terminator is
    // not given at all.
    if (fault->text_hostFault->size() >= size) {
      return faultResult(*fault, -1);
    }
    return hostSeamGiveText(*fault, buffer, size);
  }
  // hostEnvLookup does not enter the seam, so a lookup made there directly is neither counted nor
  // failed.
  return hostEnvLookup(name, nameLength, buffer, size);
}

int hostEnvLookup(const char* name, std::size_t nameLength, char* buffer, std::size_t size) {
  if (name == nullptr) {
    return 0;
  }
  // The name need not be terminated where its length ends.
  std::array<char, 256> key;
  // The key holds 255 characters and a terminator. A longer name gives 0, as a null one does;
  // cutting it could find another variable.
  if (nameLength >= key.size()) {
    return 0;
  }
  // Exactly nameLength bytes are read, so the name must have that many.
  std::memcpy(key.data(), name, nameLength);
  key[nameLength] = '\0';
  return hostSysGetEnv(key.data(), buffer, size);
}

// No seam entry: only tests set variables, and they set them for real.
int hostSetEnv(const char* name, const char* value) {
  // Names no system takes.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '=') != nullptr) {
    // There is no record to fill, so -1 is all the caller learns. '=' is refused because it parts
    // name from value in the environment.
    return -1;
  }
  return hostSysSetEnv(name, value);
}

// No seam entry: only rescat-inspect check -C asks for it, before anything
// else it does.
int hostChangeDirectory(const char* path, hostError* err) {
  // An empty path is refused before the platform is asked, and the process stays in its directory.
  if (path == nullptr || path[0] == '\0') {
    failArgument(err, hostSysNames.changeDirectory_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysChangeDirectory(path, err);
}

// No seam entry: the directory is for messages only.
int hostWorkingDirectory(char* buffer, std::size_t size) {
  // A size of 0 leaves no room even for a terminator.
  if (buffer == nullptr || size == 0) {
    return -1;
  }
  return hostSysWorkingDirectory(buffer, size);
}

// No seam entry: a name that cannot be resolved is spelled by its text.
int hostResolvedDirectory(const char* path, char* buffer, std::size_t size) {
  // A refusal leaves the buffer untouched, so the caller must not read it after -1.
  if (path == nullptr || path[0] == '\0' || buffer == nullptr || size == 0) {
    return -1;
  }
  return hostSysResolvedDirectory(path, buffer, size);
}

void hostOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size) {
  if (const hostFault* fault = hostSeamEnter(hostCall::osErrorText, nullptr)) {
    // A fault without a text stands for an empty message: the buffer is terminated at once, so the
    // caller does not read what was in it before.
    if (fault->text_hostFault) {
      hostSeamGiveText(*fault, buffer, size);
    } else if (size > 0) {
      buffer[0] = '\0';
    }
    return;
  }
  if (buffer == nullptr || size == 0) {
    return;
  }
  hostSysOsErrorText(oserr, buffer, size);
}

int hostOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size) {
  if (const hostFault* fault = hostSeamEnter(hostCall::osErrorMessage, nullptr)) {
    if (fault->text_hostFault) {
      hostSeamGiveText(*fault, buffer, size);
      // The text's length is dropped, since a message found is reported as 1. Without a text the
      // answer is 0 and nothing is written; a planned result replaces either.
      return faultResult(*fault, 1);
    }
    return faultResult(*fault, 0);
  }
  if (oserr == 0 || buffer == nullptr || size == 0) {
    return 0;
  }
  return hostSysOsErrorMessage(oserr, buffer, size);
}

int hostProcessorCount() {
  if (const hostFault* fault = hostSeamEnter(hostCall::processorCount, nullptr)) {
    // Raised to at least 1, like the other two answers below, so a caller can divide by the count.
    // A planned 0 gives 1.
    return std::max(1, faultResult(*fault, 1));
  }
  if (hostSeam* seam = hostSeamInstalled()) {
    return std::max(1, seam->processors_hostSeam);
  }
  return std::max(1, hostSysProcessorCount());
}

int hostSysInfoLine(int index, char* buffer, std::size_t size) {
  if (const hostFault* fault = hostSeamEnter(hostCall::sysInfoLine, nullptr)) {
    if (!fault->text_hostFault) {
      return faultResult(*fault, 0);
    }
    // Like the platform: a line that does not fit is cut to size bytes and
    // left unterminated; its whole length is the result.
    const std::string& text = *fault->text_hostFault;
    // No byte is set aside for the terminator, unlike in hostSeamGiveText. Ten characters fill a
    // size of 10 without one, and a size of 11 gets it. Both give 10 unless a result is planned,
    // so a length of size or more means an unterminated buffer.
    const std::size_t n = std::min(text.size(), size);
    std::memcpy(buffer, text.data(), n);
    if (n < size) {
      buffer[n] = '\0';
    }
    return faultResult(*fault, static_cast<int>(text.size()));
  }
  return hostSysSysInfoLine(index, buffer, size);
}

int hostFileGetTime(hostFile* file, hostFileTime* time, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileGetTime, err)) {
    return faultResult(*fault, -1);
  }
  if (file == nullptr || time == nullptr) {
    failArgument(err, hostSysNames.fileGetTime_hostSysNaming, infoOf(file));
    return -1;
  }
  return hostSysFileGetTime(file, time, err);
}

int hostFileSetTime(hostFile* file, const hostFileTime* time, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::fileSetTime, err)) {
    return faultResult(*fault, -1);
  }
  if (file == nullptr) {
    failArgument(err, hostSysNames.fileSetTime_hostSysNaming, infoOf(file));
    return -1;
  }
  return hostSysFileSetTime(file, time, err);
}

// The time comes as a reference and needs no null check; the path does.
int hostPathSetTime(const char* path, const hostFileTime& time, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::pathSetTime, err)) {
    return faultResult(*fault, -1);
  }
  if (path == nullptr || path[0] == '\0') {
    failArgument(err, hostSysNames.pathSetTime_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysPathSetTime(path, time, err);
}

// Counted apart from hostPathSetTime, so a fault planned for one does not hit the other, although
// a refused path names the same call in both records.
int hostPathSetTimeNow(const char* path, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::pathSetTimeNow, err)) {
    return faultResult(*fault, -1);
  }
  if (path == nullptr || path[0] == '\0') {
    failArgument(err, hostSysNames.pathSetTime_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysPathSetTimeNow(path, err);
}

int hostPathTime(const char* path, hostFileTime* time, hostError* err) {
  if (const hostFault* fault = hostSeamEnter(hostCall::pathTime, err)) {
    return faultResult(*fault, -1);
  }
  // When only time is missing, the record still names the path that was asked about.
  if (path == nullptr || path[0] == '\0' || time == nullptr) {
    failArgument(err, hostSysNames.pathTime_hostSysNaming, hostTextOf(path));
    return -1;
  }
  return hostSysPathTime(path, time, err);
}
