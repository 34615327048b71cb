// The Windows host on real files: enumeration through the system's own
// wildcards in byte order, loop detection, the file services, the Win32
// error records and texts, the environment, and the program's exit code and
// line ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

// The Win32 error numbers the records carry (winerror.h).
constexpr std::uint32_t FILE_NOT_FOUND = 2;
constexpr std::uint32_t PATH_NOT_FOUND = 3;
constexpr std::uint32_t ACCESS_DENIED = 5;
constexpr std::uint32_t NOT_SUPPORTED = 50;
// What a seek to before the start of the file gives.
constexpr std::uint32_t NEGATIVE_SEEK = 131;
constexpr std::uint32_t NOT_A_DIRECTORY = 267;  // ERROR_DIRECTORY
// What opening or creating a directory as if it were a file gives.
constexpr std::uint32_t DIRECTORY_NOT_SUPPORTED = 336;
constexpr std::uint32_t CANT_RESOLVE_FILENAME = 1921;

// The 'X' filling makes a field that the host forgets to write show up in expectRecord. The code
// and the info text are then reset, in that order, since the fill would overwrite them.
hostError cleared() {
  hostError err;
  std::memset(&err, 'X', sizeof err);
  err.code_hostError = 0;
  err.info_hostError[0] = '\0';
  return err;
}

// The detail is the system call's name cut to 12 characters, and info is the path or pattern as
// the caller gave it, not a resolved form.
void expectRecord(const hostError& err, std::int32_t code, const char* message, const char* detail,
                  const std::string& info, std::uint32_t oserr) {
  EXPECT_EQ(err.code_hostError, code);
  EXPECT_STREQ(err.message_hostError, message);
  EXPECT_STREQ(err.detail_hostError, detail);
  EXPECT_EQ(std::string(err.info_hostError), info);
  EXPECT_EQ(err.oserr_hostError, oserr);
}

// A copy of what one read gives, needed because listOf reuses a single entry for the whole
// directory.
struct Listed {
  std::string name;
  std::uint32_t attrib;
  std::uint32_t size;
};

// Opens, reads to the end and closes, keeping the order in which the host gives the names. A
// failed open is reported with EXPECT and an empty list, since ASSERT cannot be used in a function
// that returns a value.
std::vector<Listed> listOf(const std::string& pattern) {
  hostError err = cleared();
  hostDir* dir = hostDirOpen(pattern.c_str(), &err);
  EXPECT_NE(dir, nullptr) << pattern << ": " << err.message_hostError;
  std::vector<Listed> listed;
  if (dir == nullptr) {
    return listed;
  }
  hostDirEntry entry{};
  int result;
  // A result of 0 means that an entry was filled in; anything else ends the loop.
  while ((result = hostDirRead(dir, &err, &entry)) == 0) {
    listed.push_back({entry.name_hostDirEntry, entry.attrib_hostDirEntry, entry.size_hostDirEntry});
  }
  // 1 is the regular end of the directory, so another value here means that reading broke off.
  EXPECT_EQ(result, 1);
  // Closing also matters to later calls: a directory still open would make the next listing of it
  // fail as a loop.
  hostDirClose(dir, &err);
  return listed;
}

std::vector<std::string> namesOf(const std::string& pattern) {
  std::vector<std::string> names;
  for (const Listed& listed : listOf(pattern)) {
    names.push_back(listed.name);
  }
  return names;
}

// In byte order '0' (0x30) comes before '_' (0x5F), and that before the small letters (from 0x61).
// An order that folds letters to upper case would put "_x.msb" last instead.
TEST(HostWin32Dir, TheSystemsWildcardsInByteOrder) {
  rescatTempDir tmp;
  for (const char* name : {"zeta.msb", "b.msb", "_x.msb", "a.nlb", "0.msb", "tz.dat"}) {
    tmp.write(name, "xyz");
  }
  tmp.mkdir("sub");
  const std::string dir = tmp.path.string() + "\\";
  EXPECT_EQ(namesOf(dir + "*.msb"),
            (std::vector<std::string>{"0.msb", "_x.msb", "b.msb", "zeta.msb"}));
  // '?' stands for one character here, which leaves out "_x.msb" and "zeta.msb".
  EXPECT_EQ(namesOf(dir + "?.msb"), (std::vector<std::string>{"0.msb", "b.msb"}));
  // An empty component matches every name, "." and ".." included; '/'
  // works as well as '\'.
  const std::vector<std::string> all = {".",     "..",  "0.msb",  "_x.msb",  "a.nlb",
                                        "b.msb", "sub", "tz.dat", "zeta.msb"};
  EXPECT_EQ(namesOf(dir), all);
  EXPECT_EQ(namesOf(tmp.path.string() + "/*"), all);
  // No match in a directory that exists is an empty listing, not a failed open; listOf checks that
  // the open succeeded.
  EXPECT_EQ(namesOf(dir + "missing*"), std::vector<std::string>{});
  const std::vector<Listed> listed = listOf(dir + "s*");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].attrib, HOST_ATTRIB_DIRECTORY);
  const std::vector<Listed> file = listOf(dir + "tz.dat");
  ASSERT_EQ(file.size(), 1u);
  // An ordinary file reports no attribute at all, although Windows usually sets the archive bit on
  // a new one.
  EXPECT_EQ(file[0].attrib, 0u);
  EXPECT_EQ(file[0].size, 3u);
}

TEST(HostWin32Dir, SizesSaturateAt32Bits) {
  rescatTempDir tmp;
  // The size is exactly 2^32, whose low 32 bits are all zero: cutting it to 32 bits would report
  // 0, so only saturation gives 0xFFFFFFFF. Resizing sets the length without writing the data.
  fs::resize_file(tmp.write("huge", ""), 0x100000000ULL);
  const std::vector<Listed> listed = listOf(tmp.path.string() + "\\huge");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].size, 0xFFFFFFFFu);
}

TEST(HostWin32Dir, AMissingDirectoryFailsWithTheSystemsRecord) {
  rescatTempDir tmp;
  const std::string pattern = tmp.path.string() + "\\nowhere\\*.msb";
  hostError err = cleared();
  EXPECT_EQ(hostDirOpen(pattern.c_str(), &err), nullptr);
  // The detail field holds 12 characters of the call's name.
  expectRecord(err, HOST_ERROR_SYSTEM, "opendir failed", "FindFirstFil", pattern, PATH_NOT_FOUND);
}

// Past MAX_PATH the host goes to the system in the \\?\ form: a directory
// that deep is made, listed and its files opened, by relative and by
// absolute paths, with '/' and '\\' alike.
TEST(HostWin32Dir, ADirectoryPastThePathLimitIsServed) {
  // Each level must be made before the next, since hostDirMake does not make missing parents.
  // Three levels of 101 characters below "d" give 304, past the limit whatever the length of the
  // temporary directory's path.
  rescatTempDir tmp;
  const std::string top = tmp.path.string();
  std::string deep = "d";
  hostError err = cleared();
  ASSERT_EQ(hostDirMake((top + "\\" + deep).c_str(), &err), HOST_DIR_MADE);
  for (const char letter : {'x', 'y', 'z'}) {
    // The separators alternate, so the finished path has '\' before the x and z parts and '/'
    // before the y part.
    deep += (letter == 'y' ? "/" : "\\") + std::string(100, letter);
    ASSERT_EQ(hostDirMake((top + "\\" + deep).c_str(), &err), HOST_DIR_MADE) << deep;
  }
  const std::string file = top + "\\" + deep + "\\f.msb";
  // Guards the test itself: with a shorter path the rest would pass without reaching the long
  // form.
  ASSERT_GT(file.size(), 260u);
  hostFile* made = hostFileCreate(file.c_str(), &err);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(hostFileWrite(made, "long", 4, &err), 4);
  EXPECT_EQ(hostFileClose(made, &err), 0);
  const std::vector<Listed> listed = listOf(top + "\\" + deep + "\\*.msb");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "f.msb");
  EXPECT_EQ(listed[0].size, 4u);
  // The identity taken by path and the one taken from an open handle must name the same file, so
  // both ways have to cope with the long path.
  hostFileId byPath{};
  EXPECT_EQ(hostPathIdentity(file.c_str(), &byPath, &err), 0);
  hostFile* opened = hostFileOpen(file.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(opened, nullptr);
  hostFileId byFile{};
  EXPECT_EQ(hostFileIdentity(opened, &byFile, &err), 0);
  EXPECT_EQ(byFile.file_hostFileId, byPath.file_hostFileId);
  EXPECT_EQ(hostFileClose(opened, &err), 0);
  EXPECT_EQ(hostFileRemove(file.c_str(), &err), 0);
  // The long form reaches what the plain one cannot; what is left, the
  // temporary directory's own removal leaves.
  std::error_code ignored;
  // The error-code overload keeps a failed removal from throwing out of the test.
  fs::remove_all(fs::path("\\\\?\\" + top + "\\d"), ignored);
}

// A loop is found by the directory's identity and not by its text, and only while the first
// opening is live. The steps therefore go from a refused reopening, through a child that is
// allowed, to a reopening after the close.
TEST(HostWin32Dir, ALiveDirectoryOpenedAgainIsALoop) {
  rescatTempDir tmp;
  tmp.mkdir("top/sub");
  const std::string top = tmp.path.string() + "\\top";
  hostError err = cleared();
  hostDir* outer = hostDirOpen((top + "\\*").c_str(), &err);
  ASSERT_NE(outer, nullptr);
  // The same directory by another spelling is still the same directory.
  const std::string again = top + "\\sub\\..\\*";
  EXPECT_EQ(hostDirOpen(again.c_str(), &err), nullptr);
  expectRecord(err, HOST_ERROR_LOOP, "directory loop", "FindFirstFil", again,
               CANT_RESOLVE_FILENAME);
  // A subdirectory of an open directory is a different one, so descending is no loop.
  hostDir* inner = hostDirOpen((top + "\\sub\\*").c_str(), &err);
  EXPECT_NE(inner, nullptr);
  hostDirClose(inner, &err);
  hostDirClose(outer, &err);
  // The spelling refused above works once the outer handle is closed, which shows that closing
  // takes the directory off the live ones.
  hostDir* reopened = hostDirOpen(again.c_str(), &err);
  EXPECT_NE(reopened, nullptr);
  hostDirClose(reopened, &err);
}

TEST(HostWin32File, ReadUpdateSeekTellSizeAndLock) {
  rescatTempDir tmp;
  const fs::path path = tmp.write("lib.dll", "0123456789");
  hostError err = cleared();
  hostFile* file = hostFileOpen(path.string().c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileLock(file, &err), 0);
  EXPECT_EQ(hostFileSize(file, &err), 10);
  // The write goes over the first two bytes and adds none, which is why the file read back at the
  // end still has 10.
  EXPECT_EQ(hostFileWrite(file, "AB", 2, &err), 2);
  // An offset of -2 from the end of 10 bytes is position 8, so the read below asks for 8 bytes and
  // gets the last two.
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_END, -2, &err), 0);
  EXPECT_EQ(hostFileTell(file, &err), 8);
  char buffer[8] = {};
  EXPECT_EQ(hostFileRead(file, buffer, sizeof buffer, &err), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  // At the end of the file a read gives 0, which is not a failure.
  EXPECT_EQ(hostFileRead(file, buffer, sizeof buffer, &err), 0);
  EXPECT_NE(hostFileSeek(file, HOST_SEEK_SET, -1, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "seek failed", "SetFilePoint", path.string(), NEGATIVE_SEEK);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  // The file is read only after the close, when the handle and its lock are gone.
  EXPECT_EQ(rescatReadFile(path), "AB23456789");
  // The lock went with the handle: the next store takes it at once.
  file = hostFileOpen(path.string().c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileLock(file, &err), 0);
  EXPECT_EQ(hostFileClose(file, &err), 0);
}

TEST(HostWin32File, FailuresCarryWin32Numbers) {
  rescatTempDir tmp;
  const std::string missing = tmp.path.string() + "\\absent.dll";
  // The update mode opens an existing file and never creates one; the check after the loop shows
  // that neither mode left a file behind.
  for (int mode : {HOST_FILE_READ, HOST_FILE_UPDATE}) {
    hostError err = cleared();
    EXPECT_EQ(hostFileOpen(missing.c_str(), mode, &err), nullptr);
    expectRecord(err, HOST_ERROR_SYSTEM, "open failed", "CreateFileA", missing, FILE_NOT_FOUND);
  }
  EXPECT_FALSE(fs::exists(missing));

  const std::string path = tmp.write("ro.bin", "x").string();
  hostError err = cleared();
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(file, nullptr);
  // The handle was opened for reading only, so the failure comes at the write and not at the open.
  // The record still names the path, which the write call was not given.
  EXPECT_LT(hostFileWrite(file, "y", 1, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "write failed", "WriteFile", path, ACCESS_DENIED);
  EXPECT_EQ(hostFileClose(file, &err), 0);

  // The record is reset so that the fields of the failed write cannot pass for those of the next
  // failure.
  err = cleared();
  EXPECT_LT(hostFileAccess(missing.c_str(), HOST_ACCESS_READ, &err), 0);
  // The system call is the same as for a failed open; only the message tells which service failed.
  expectRecord(err, HOST_ERROR_SYSTEM, "access failed", "CreateFileA", missing, FILE_NOT_FOUND);
  EXPECT_EQ(hostFileAccess(path.c_str(), HOST_ACCESS_READ, &err), 0);
}

// The copy goes by ReadFile and WriteFile: from each file's position, both
// positions moved on, fewer bytes at the source's end, and a target that
// cannot be written named in the record.
TEST(HostWin32File, CopyReadsAndWritesFromPositionToPosition) {
  rescatTempDir tmp;
  // The copy starts at 100, so it moves HOST_COPY_BUFFER + 200 bytes, more than that buffer size.
  std::string data(HOST_COPY_BUFFER + 300, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    // The low byte of i * 7 repeats after 256 bytes; i / 251 shifts it, so that blocks differ and
    // a misplaced one shows. Byte 0 is 0, while byte 256 is 1792 + 1, whose low byte is 1.
    data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  const std::string source = tmp.write("source.bin", data).string();
  const std::string target = tmp.write("target.bin", "0123456789").string();
  hostError err = cleared();
  hostFile* from = hostFileOpen(source.c_str(), HOST_FILE_READ, &err);
  hostFile* to = hostFileOpen(target.c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(hostFileSeek(from, HOST_SEEK_SET, 100, &err), 0);
  EXPECT_EQ(hostFileSeek(to, HOST_SEEK_SET, 4, &err), 0);
  // The request is 100 bytes more than the source has left; the count returned is what was really
  // copied.
  EXPECT_EQ(hostFileCopy(from, to, data.size(), &err),
            static_cast<std::int64_t>(data.size() - 100));
  EXPECT_EQ(hostFileTell(from, &err), static_cast<std::int32_t>(data.size()));
  EXPECT_EQ(hostFileTell(to, &err), static_cast<std::int32_t>(4 + data.size() - 100));
  EXPECT_EQ(hostFileClose(from, &err), 0);
  EXPECT_EQ(hostFileClose(to, &err), 0);
  // The four bytes before the target's position stay, and the rest of its old contents is
  // overwritten. Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
  EXPECT_TRUE(rescatReadFile(target) == "0123" + data.substr(100));

  from = hostFileOpen(source.c_str(), HOST_FILE_READ, &err);
  // The target is opened for reading, so the source can be read and it is the write that fails,
  // with its own result value.
  to = hostFileOpen(target.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  err = cleared();
  EXPECT_EQ(hostFileCopy(from, to, 10, &err), HOST_COPY_WRITE_FAILED);
  expectRecord(err, HOST_ERROR_SYSTEM, "write failed", "WriteFile", target, ACCESS_DENIED);
  EXPECT_EQ(hostFileClose(from, &err), 0);
  EXPECT_EQ(hostFileClose(to, &err), 0);
}

// Only disk files are served: a directory and a device fail at once.
TEST(HostWin32File, OnlyDiskFilesOpen) {
  // The two are refused at different steps, as the records show: a directory at CreateFileA, the
  // null device only when GetFileType tells what was opened.
  rescatTempDir tmp;
  const std::string directory = tmp.path.string();
  for (int mode : {HOST_FILE_READ, HOST_FILE_UPDATE}) {
    hostError err = cleared();
    EXPECT_EQ(hostFileOpen(directory.c_str(), mode, &err), nullptr);
    expectRecord(err, HOST_ERROR_SYSTEM, "not a regular file", "CreateFileA", directory,
                 DIRECTORY_NOT_SUPPORTED);
    err = cleared();
    EXPECT_EQ(hostFileOpen("NUL", mode, &err), nullptr);
    expectRecord(err, HOST_ERROR_SYSTEM, "not a regular file", "GetFileType", "NUL", NOT_SUPPORTED);
  }
}

TEST(HostWin32File, CreateMakesOrEmptiesADiskFileOnly) {
  rescatTempDir tmp;
  const std::string path = (tmp.path / "new.bin").string();
  hostError err = cleared();
  hostFile* file = hostFileCreate(path.c_str(), &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileWrite(file, "long contents", 13, &err), 13);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  // Creating over an existing file must empty it: if the old 13 bytes stayed, writing "short"
  // would leave "shortcontents".
  file = hostFileCreate(path.c_str(), &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileWrite(file, "short", 5, &err), 5);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  EXPECT_EQ(rescatReadFile(path), "short");

  const std::string directory = tmp.path.string();
  err = cleared();
  EXPECT_EQ(hostFileCreate(directory.c_str(), &err), nullptr);
  expectRecord(err, HOST_ERROR_SYSTEM, "not a regular file", "CreateFileA", directory,
               DIRECTORY_NOT_SUPPORTED);
  err = cleared();
  EXPECT_EQ(hostFileCreate("NUL", &err), nullptr);
  expectRecord(err, HOST_ERROR_SYSTEM, "not a regular file", "GetFileType", "NUL", NOT_SUPPORTED);
  // Here the directory part is missing, so the number is 3 for the path and not 2 for the file.
  const std::string missing = tmp.path.string() + "\\absent\\x.bin";
  err = cleared();
  EXPECT_EQ(hostFileCreate(missing.c_str(), &err), nullptr);
  expectRecord(err, HOST_ERROR_SYSTEM, "create failed", "CreateFileA", missing, PATH_NOT_FOUND);
}

TEST(HostWin32Dir, MakeTellsWhatIsThere) {
  rescatTempDir tmp;
  const std::string made = tmp.path.string() + "\\made";
  hostError err = cleared();
  EXPECT_EQ(hostDirMake(made.c_str(), &err), HOST_DIR_MADE);
  EXPECT_TRUE(fs::is_directory(made));
  // An existing directory is a success with its own value, so a caller can tell whether it made
  // the directory itself.
  EXPECT_EQ(hostDirMake(made.c_str(), &err), HOST_DIR_EXISTED);
  const std::string file = tmp.write("file", "x").string();
  // A file under the wanted name also blocks the call, but that is a failure, since no directory
  // is there.
  EXPECT_LT(hostDirMake(file.c_str(), &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "not a directory", "CreateDirect", file, NOT_A_DIRECTORY);
  // Only the last component is made; a missing parent fails.
  const std::string orphan = tmp.path.string() + "\\absent\\sub";
  err = cleared();
  EXPECT_LT(hostDirMake(orphan.c_str(), &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "mkdir failed", "CreateDirect", orphan, PATH_NOT_FOUND);
}

TEST(HostWin32Error, NamesAndMessages) {
  struct Case {
    std::uint32_t oserr;
    // The size handed to the host, terminator included: with 10, the ten digits of 4000000000 lose
    // their last one. A number without a known name is written in decimal.
    std::size_t size;
    const char* text;
  };
  // The diagnostics hand 10 bytes: the names are cut to 9 characters there.
  const std::vector<Case> cases = {
      {FILE_NOT_FOUND, 32, "ERROR_FILE_NOT_FOUND"},
      {PATH_NOT_FOUND, 32, "ERROR_PATH_NOT_FOUND"},
      {ACCESS_DENIED, 32, "ERROR_ACCESS_DENIED"},
      {FILE_NOT_FOUND, 10, "ERROR_FIL"},
      {99999, 10, "99999"},
      {4000000000u, 10, "400000000"},
  };
  for (const Case& c : cases) {
    // Larger than the biggest size in the cases, so the byte just past the given size can be
    // checked for the filler.
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    hostOsErrorText(c.oserr, buffer, c.size);
    EXPECT_STREQ(buffer, c.text) << c.oserr << " in " << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
  }
  char message[80];
  ASSERT_EQ(hostOsErrorMessage(FILE_NOT_FOUND, message, sizeof message), 1);
  // The system ends its message texts with a line break; the host must take it off, and trailing
  // spaces too, so that the text fits inside a line.
  const std::string text(message);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), ' ');
  // Number 0 has no message here, and the result 0 tells the caller so.
  EXPECT_EQ(hostOsErrorMessage(0, message, sizeof message), 0);
}

TEST(HostWin32Env, GetAndSetAgreeWithTheRuntime) {
  rescatScopedEnv env{{"RESCAT_T_VALUE", "abcde"}, {"RESCAT_T_UNSET", std::nullopt}};
  char buffer[8];
  // The name is given by its length: 14 characters of the longer text are exactly RESCAT_T_VALUE,
  // so the host must not read on to a terminator.
  EXPECT_EQ(hostGetEnv("RESCAT_T_VALUE_AND_MORE", 14, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "abcde");
  std::memset(buffer, '#', sizeof buffer);
  // Five characters need six bytes with the terminator. A buffer of 5 is refused and its first
  // byte is left as it was, so no part of the value is handed out.
  EXPECT_EQ(hostGetEnv("RESCAT_T_VALUE", 14, buffer, 5), -1);
  EXPECT_EQ(buffer[0], '#');
  // An unset variable gives 0, distinct from the -1 of a value that does not fit.
  EXPECT_EQ(hostGetEnv("RESCAT_T_UNSET", 14, buffer, sizeof buffer), 0);
  // A name that is empty or holds '=' is refused, since '=' separates name and value in the
  // environment.
  EXPECT_EQ(hostSetEnv("A=B", "x"), -1);
  EXPECT_EQ(hostSetEnv("", "x"), -1);
}

// The program's usage status is -1, which Windows gives as 0xFFFFFFFF, and
// its output has "\n" line ends, as on POSIX.
TEST(HostWin32Program, ExitCodeAndLineEnds) {
  rescatTempDir tmp;
  tmp.write("data/a.msb", "a");
  const rescatRunResult usage = rescatRunBinary({}, tmp.path);
  EXPECT_EQ(usage.code, 0xFFFFFFFFu);
  // The status is the low byte of the code, as a POSIX shell would show it: 0xFFFFFFFF gives 255.
  EXPECT_EQ(usage.status, 255);
  EXPECT_EQ(usage.out.find('\r'), std::string::npos);
  const rescatRunResult listing = rescatRunBinary({"-d", "data\\*.msb"}, tmp.path);
  EXPECT_EQ(listing.code, 0u);
  // The exact compare also catches a stray '\r' and shows that the name keeps the '\' of the
  // pattern.
  EXPECT_EQ(listing.out, "\nThe catalog has 1 entries.\n0         :1          data\\a.msb\n");
}

}  // namespace
