// The POSIX host on real files: directory enumeration with wildcards, its
// order, its failures and its loop detection; the file services; the error
// records and texts; the environment.
#include <gtest/gtest.h>

// open, fcntl and close for the test's own descriptors: test code, outside
// the tool's layers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_dir.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_tree.h"
#include "kit/files.h"
#include "kit/open_files.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

// A record full of garbage, so that a missing terminator shows.
hostError dirtyRecord() {
  // The code starts at 0 so that a test can read 0 at its end as no failure recorded. The message,
  // the detail and the system error stay garbage until a call fills them, so a field left out
  // shows up in expectRecord.
  hostError err;
  std::memset(&err, 'X', sizeof err);
  err.code_hostError = 0;
  err.info_hostError[0] = '\0';
  return err;
}

// The null handle lets a test see that a read leaves that field alone; the other fields hold
// garbage until a read sets them.
hostDirEntry freshEntry() {
  hostDirEntry entry;
  std::memset(&entry, 0x5A, sizeof entry);
  entry.handle_hostDirEntry = nullptr;
  return entry;
}

// Every text field of the record ends within its field.
void expectTerminated(const hostError& err) {
  // strnlen stops at the field's size and returns that size when it finds no terminator, so a
  // result below the size proves there is one. strlen would run on into the next field.
  EXPECT_LT(strnlen(err.message_hostError, sizeof err.message_hostError),
            sizeof err.message_hostError);
  EXPECT_LT(strnlen(err.detail_hostError, sizeof err.detail_hostError),
            sizeof err.detail_hostError);
  EXPECT_LT(strnlen(err.info_hostError, sizeof err.info_hostError), sizeof err.info_hostError);
}

// Checks a whole failure record. Termination comes first because the text comparisons after it
// read up to the terminator.
void expectRecord(const hostError& err, std::int32_t code, const char* message, const char* detail,
                  const std::string& info, int oserr) {
  expectTerminated(err);
  EXPECT_EQ(err.code_hostError, code);
  EXPECT_STREQ(err.message_hostError, message);
  EXPECT_STREQ(err.detail_hostError, detail);
  EXPECT_EQ(std::string(err.info_hostError), info);
  EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(oserr));
}

// The names an enumeration of pattern yields, in its order; fails the test
// when it cannot be opened or a read fails.
std::vector<std::string> namesOf(const std::string& pattern) {
  // A read returns 0 for an entry, 1 at the end and a negative number for a failure. The loop
  // stops on either of the last two, and the check after it tells them apart.
  hostError err = dirtyRecord();
  hostDir* dir = hostDirOpen(pattern.c_str(), &err);
  EXPECT_NE(dir, nullptr) << pattern << ": " << err.message_hostError;
  std::vector<std::string> names;
  // The empty list returned here looks like a pattern without matches; the expectation above has
  // already failed the test by then.
  if (dir == nullptr) {
    return names;
  }
  hostDirEntry entry = freshEntry();
  int result;
  while ((result = hostDirRead(dir, &err, &entry)) == 0) {
    // The name is copied out, since the next read fills the same entry again.
    names.emplace_back(entry.name_hostDirEntry);
  }
  EXPECT_EQ(result, 1) << pattern << ": " << err.message_hostError;
  // The close matters beyond tidiness: a directory whose enumeration is still open counts as a
  // loop when it is opened again.
  hostDirClose(dir, &err);
  return names;
}

// Restores the working directory when the test leaves.
struct WorkingDirectory {
  // The old directory is saved in the initializer list, which runs before the body changes it.
  // Declare the object after the temporary directory it enters, so that it leaves before that
  // directory is removed.
  explicit WorkingDirectory(const fs::path& to) : old(fs::current_path()) { fs::current_path(to); }
  ~WorkingDirectory() { fs::current_path(old); }
  fs::path old;
};

// --- Directories ---------------------------------------------------------------

class HostDirTest : public testing::Test {
 protected:
  // The fixture is built anew for each test. Its names differ in case, length, extension and a
  // leading dot, so that each pattern below picks a different set.
  HostDirTest() {
    for (const char* name : {".hidden", "a.msb", "ab.msb", "abc.nlb", "B.msb", "tz.dat"}) {
      tmp.write(name, "x");
    }
    tmp.mkdir("sub");
  }
  // Joins with the host's own separator, while the part in front keeps the system's, so most
  // patterns here mix the two.
  std::string pattern(const std::string& component) const {
    return tmp.path.string() + "\\" + component;
  }
  rescatTempDir tmp;
};

// Runs each component against the same directory and compares the complete list, so a name too
// many fails as surely as a missing one.
TEST_F(HostDirTest, WildcardsMatchEveryNameByteForByte) {
  struct Case {
    const char* component;
    std::vector<std::string> names;
  };
  // Byte order puts the dot names first, then B (0x42) before a (0x61). A name that is the
  // beginning of another comes before it, as \".\" does before \"..\".
  const std::vector<std::string> all = {".",      "..",      ".hidden", "B.msb", "a.msb",
                                        "ab.msb", "abc.nlb", "sub",     "tz.dat"};
  // A star takes any run of bytes, the empty one included, and a question mark takes exactly one.
  // So \"*.*\" leaves out sub, which has no dot, and \"*b*\" takes B.msb for the b in its
  // extension. The last pattern has many ways to split a name but needs an x at the end, which no
  // name has.
  const std::vector<Case> cases = {
      {"*", all},
      {"", all},  // an empty component is "*"
      {"**", all},
      {"*.msb", {"B.msb", "a.msb", "ab.msb"}},
      {"?.msb", {"B.msb", "a.msb"}},
      {"a?.msb", {"ab.msb"}},
      {"a*", {"a.msb", "ab.msb", "abc.nlb"}},
      {"A*", {}},  // case counts
      {"a*b", {"a.msb", "ab.msb", "abc.nlb"}},
      {"*b*", {"B.msb", "a.msb", "ab.msb", "abc.nlb", "sub"}},
      {"*.n?b", {"abc.nlb"}},
      {".*", {".", "..", ".hidden"}},
      {"?", {"."}},
      {"??", {".."}},
      {"*.*", {".", "..", ".hidden", "B.msb", "a.msb", "ab.msb", "abc.nlb", "tz.dat"}},
      {"ab.msb", {"ab.msb"}},  // a literal component yields at most that name
      {"AB.msb", {}},
      {"ab.ms", {}},
      {"sub", {"sub"}},
      {"missing.msb", {}},
      {"*?*?*?*?*?*?*?*?*x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("component \"") + c.component + "\"");
    EXPECT_EQ(namesOf(pattern(c.component)), c.names);
  }
}

// Covers the ways a pattern can name its directory: the system's separator, a doubled one, no
// directory part at all, and the root.
TEST_F(HostDirTest, SlashCurrentDirectoryAndRoot) {
  EXPECT_EQ(namesOf(tmp.path.string() + "/*.msb"),
            (std::vector<std::string>{"B.msb", "a.msb", "ab.msb"}));
  // A doubled separator names the same directory.
  EXPECT_EQ(namesOf(tmp.path.string() + "\\\\a*"),
            (std::vector<std::string>{"a.msb", "ab.msb", "abc.nlb"}));
  {
    // Without a directory part the pattern is matched in the working directory. The inner block
    // ends the change before the root check.
    WorkingDirectory cwd(tmp.path);
    EXPECT_EQ(namesOf("*.msb"), (std::vector<std::string>{"B.msb", "a.msb", "ab.msb"}));
    EXPECT_EQ(namesOf("sub\\*"), (std::vector<std::string>{".", ".."}));
  }
  // An empty directory part before a leading separator is the root.
  const std::string top =
      tmp.path.begin()->string() == "/" ? std::next(tmp.path.begin())->string() : std::string();
  // For /tmp/abc the first component is \"/\" and top becomes \"tmp\". A relative temporary path
  // would leave top empty, and the check below would then list the whole root.
  ASSERT_FALSE(top.empty());
  // A literal component yields that name alone, so whatever else the root holds does not affect
  // the result.
  EXPECT_EQ(namesOf("\\" + top), (std::vector<std::string>{top}));
}

// The files are created out of order, so a listing in the file system's order would hardly pass.
// The comparison has to treat bytes as unsigned: as a signed char, 0xC3 is negative and would sort
// in front of \"0\".
TEST(HostDir, NamesComeInByteOrderWhateverTheCreationOrder) {
  rescatTempDir tmp;
  // 0xC3 0xA9 is a UTF-8 letter: bytes above 0x7F sort after ASCII.
  for (const char* name : {"zeta", "\xC3\xA9t\xC3\xA9", "Zeta", "_x", "~", "0", "a", "aa", "A"}) {
    tmp.write(name, "");
  }
  EXPECT_EQ(namesOf(tmp.path.string() + "\\*"),
            (std::vector<std::string>{".", "..", "0", "A", "Zeta", "_x", "a", "aa", "zeta", "~",
                                      "\xC3\xA9t\xC3\xA9"}));
}

TEST(HostDir, EntriesCarrySizeAndDirectoryAttribute) {
  rescatTempDir tmp;
  tmp.write("file", "12345");
  tmp.mkdir("dir");
  // An entry describes what a link leads to: the first link must read as a directory, and the
  // second must have the 5 bytes of its target.
  fs::create_symlink("dir", tmp.path / "link-to-dir");
  fs::create_symlink("file", tmp.path / "link-to-file");
  // Sparse, so it costs no space: one byte more than 32 bits can say.
  fs::path big = tmp.write("huge", "");
  // The size is 4294967296, whose low 32 bits are all zero. Cutting it off would report an empty
  // file, so the entry is expected to hold the largest 32-bit value instead.
  fs::resize_file(big, 0x100000000ULL);

  hostError err = dirtyRecord();
  hostDir* dir = hostDirOpen((tmp.path.string() + "\\*").c_str(), &err);
  ASSERT_NE(dir, nullptr);
  // An attribute of 1 marks a directory and 0 a file. The list is in the order the reads must
  // deliver.
  struct Expected {
    const char* name;
    std::uint32_t attrib;
    std::uint32_t size;  // checked for files only
  };
  const std::vector<Expected> expected = {{".", 1, 0},
                                          {"..", 1, 0},
                                          {"dir", 1, 0},
                                          {"file", 0, 5},
                                          {"huge", 0, 0xFFFFFFFF},
                                          {"link-to-dir", 1, 0},
                                          {"link-to-file", 0, 5}};
  for (const Expected& e : expected) {
    // A new garbage entry for each read, so a field that one read fails to set cannot pass with
    // the value of the read before.
    hostDirEntry entry = freshEntry();
    ASSERT_EQ(hostDirRead(dir, &err, &entry), 0) << e.name;
    EXPECT_STREQ(entry.name_hostDirEntry, e.name);
    EXPECT_EQ(entry.attrib_hostDirEntry, e.attrib) << e.name;
    if (e.attrib == 0) {
      EXPECT_EQ(entry.size_hostDirEntry, e.size) << e.name;
    }
    EXPECT_EQ(entry.handle_hostDirEntry, nullptr) << "the handle field is the caller's";
  }
  // At the end: 1, and neither the entry nor the record is touched.
  hostDirEntry entry = freshEntry();
  // Copies of both structures are compared byte by byte after two reads at the end, which also
  // shows that the end stays the end however often it is asked for.
  const hostDirEntry before = entry;
  const hostError errBefore = err;
  EXPECT_EQ(hostDirRead(dir, &err, &entry), 1);
  EXPECT_EQ(hostDirRead(dir, &err, &entry), 1);
  EXPECT_EQ(std::memcmp(&entry, &before, sizeof entry), 0);
  EXPECT_EQ(std::memcmp(&err, &errBefore, sizeof err), 0);
  hostDirClose(dir, &err);
}

// What the enumeration read of each name is handed on, so that a caller
// need not read it again: a regular file's stamp is the one its own look
// gives, and anything else is told apart.  Few names are read one at a
// time, many ahead on threads: both ways give the same.  A test seam
// counts every look, so under one no status is handed on.
TEST(HostDir, EntriesHandOnTheStatusTheirReadFound) {
  for (const int fillers : {0, 100}) {
    rescatTempDir tmp;
    tmp.write("file", "12345");
    tmp.mkdir("dir");
    fs::create_symlink("file", tmp.path / "link-to-file");
    ASSERT_EQ(mkfifo((tmp.path / "pipe").c_str(), 0600), 0);
    for (int i = 0; i < fillers; ++i) {
      tmp.write("z" + std::to_string(1000 + i), std::string(static_cast<std::size_t>(i), 'x'));
    }
    hostError err{};
    hostDir* dir = hostDirOpen((tmp.path.string() + "/*").c_str(), &err);
    ASSERT_NE(dir, nullptr);
    int files = 0;
    for (;;) {
      hostDirEntry entry = freshEntry();
      const int read = hostDirRead(dir, &err, &entry);
      if (read == 1) {
        break;
      }
      ASSERT_EQ(read, 0) << entry.name_hostDirEntry;
      const std::string name = entry.name_hostDirEntry;
      const hostDirStatus status = hostDirLastStatus(dir);
      EXPECT_TRUE(status.known_hostDirStatus) << name;
      const bool regular = name == "file" || name == "link-to-file" || name[0] == 'z';
      EXPECT_EQ(status.regular_hostDirStatus, regular) << name;
      EXPECT_EQ(status.readable_hostDirStatus, regular) << name;
      if (regular) {
        ++files;
        hostStamp own{};
        ASSERT_EQ(hostPathStamp((tmp.path / name).c_str(), &own, &err), 0) << name;
        EXPECT_EQ(std::memcmp(&own, &status.stamp_hostDirStatus, sizeof own), 0) << name;
      }
    }
    EXPECT_EQ(files, 2 + fillers);
    hostDirClose(dir, &err);

    hostSeam seam;
    const hostSeamScope scope(seam);
    dir = hostDirOpen((tmp.path.string() + "/*").c_str(), &err);
    ASSERT_NE(dir, nullptr);
    hostDirEntry entry = freshEntry();
    ASSERT_EQ(hostDirRead(dir, &err, &entry), 0);
    EXPECT_FALSE(hostDirLastStatus(dir).known_hostDirStatus);
    hostDirClose(dir, &err);
  }
}

TEST(HostDir, MissingDirectoryFailsWithAFullRecord) {
  rescatTempDir tmp;
  tmp.write("plain", "");
  struct Case {
    std::string pattern;
    int oserr;
  };
  // The third pattern goes through a plain file, so the system says ENOTDIR where the other two
  // get ENOENT. The record's info is the whole pattern as it was given, wildcard and separators
  // included.
  const std::vector<Case> cases = {{tmp.path.string() + "\\nowhere\\*.msb", ENOENT},
                                   {tmp.path.string() + "/nowhere/", ENOENT},
                                   {tmp.path.string() + "\\plain\\*", ENOTDIR}};
  for (const Case& c : cases) {
    hostError err = dirtyRecord();
    EXPECT_EQ(hostDirOpen(c.pattern.c_str(), &err), nullptr) << c.pattern;
    expectRecord(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", c.pattern, c.oserr);
  }
}

// A name whose status cannot be read must cost the caller that name only, with the enumeration
// going on behind it.
TEST(HostDir, UnreadableStatusSkipsOneNameOnly) {
  rescatTempDir tmp;
  tmp.write("a", "1");
  // The status call follows the link, whose target does not exist, so it fails with ENOENT
  // although the name itself is there.
  fs::create_symlink("nowhere", tmp.path / "b-dangling");
  tmp.write("c", "333");
  const std::string prefix = tmp.path.string() + "\\";
  hostError err = dirtyRecord();
  // \"?*\" asks for at least one byte, which every name has, so the reads go through \".\",
  // \"..\", a, b-dangling and c.
  hostDir* dir = hostDirOpen((prefix + "?*").c_str(), &err);
  ASSERT_NE(dir, nullptr);
  hostDirEntry entry = freshEntry();
  ASSERT_EQ(hostDirRead(dir, &err, &entry), 0);  // "."
  ASSERT_EQ(hostDirRead(dir, &err, &entry), 0);  // ".."
  ASSERT_EQ(hostDirRead(dir, &err, &entry), 0);
  EXPECT_STREQ(entry.name_hostDirEntry, "a");
  EXPECT_LT(hostDirRead(dir, &err, &entry), 0);
  // A link to nothing: its own code, so that no walk takes it for a name
  // that vanished; the entry names it.
  expectRecord(err, HOST_ERROR_DANGLING, "stat failed", "stat", prefix + "b-dangling", ENOENT);
  EXPECT_STREQ(entry.name_hostDirEntry, "b-dangling");
  // The next read goes on with c. A caller may therefore treat a negative result as one lost name
  // and keep reading until it gets 1.
  ASSERT_EQ(hostDirRead(dir, &err, &entry), 0);
  EXPECT_STREQ(entry.name_hostDirEntry, "c");
  EXPECT_EQ(entry.size_hostDirEntry, 3u);
  EXPECT_EQ(hostDirRead(dir, &err, &entry), 1);
  hostDirClose(dir, &err);
}

TEST(HostDir, LinkBackToALiveAncestorIsALoop) {
  rescatTempDir tmp;
  tmp.mkdir("top/sub");
  // Up leads from sub back to top, and self leads to sub itself: one link to an ancestor and one
  // to the directory it lies in.
  fs::create_symlink("..", tmp.path / "top/sub/up");
  fs::create_symlink(".", tmp.path / "top/sub/self");
  const std::string top = tmp.path.string() + "\\top";
  hostError err = dirtyRecord();
  // Both enumerations stay open through the loop below, because a directory counts as an ancestor
  // only while its enumeration is alive.
  hostDir* outer = hostDirOpen((top + "\\*").c_str(), &err);
  ASSERT_NE(outer, nullptr);
  hostDir* inner = hostDirOpen((top + "\\sub\\*").c_str(), &err);
  ASSERT_NE(inner, nullptr);
  // The last pattern has no link in it: opening top a second time under its own name is a loop as
  // well. What counts is which directory is reached, whatever path was written.
  for (const std::string& pattern : {top + "\\sub\\up\\*", top + "\\sub\\self\\", top + "\\*"}) {
    hostError loop = dirtyRecord();
    EXPECT_EQ(hostDirOpen(pattern.c_str(), &loop), nullptr) << pattern;
    expectRecord(loop, HOST_ERROR_LOOP, "directory loop", "opendir", pattern, ELOOP);
  }
  // Once the enumerations end, the same directories open again.
  hostDirClose(inner, &err);
  hostDirClose(outer, &err);
  // This is the first pattern that was refused above. It opens now that nothing is alive, so
  // closing must take a directory off the list of ancestors.
  hostDir* again = hostDirOpen((top + "\\sub\\up\\*").c_str(), &err);
  EXPECT_NE(again, nullptr);
  hostDirClose(again, &err);
}

// Two links to one directory side by side are an ordinary tree and have to be listed twice.
TEST(HostDir, SiblingLinksToOneDirectoryAreNoLoop) {
  rescatTempDir tmp;
  tmp.write("shared/file", "x");
  tmp.mkdir("top");
  fs::create_symlink("../shared", tmp.path / "top/one");
  fs::create_symlink("../shared", tmp.path / "top/two");
  const std::string top = tmp.path.string() + "\\top";
  hostError err = dirtyRecord();
  // Only top stays open here. namesOf closes shared after the first link, so the second finds it
  // no longer alive.
  hostDir* outer = hostDirOpen((top + "\\*").c_str(), &err);
  ASSERT_NE(outer, nullptr);
  for (const char* link : {"one", "two"}) {
    EXPECT_EQ(namesOf(top + "\\" + link + "\\*"), (std::vector<std::string>{".", "..", "file"}))
        << link;
  }
  hostDirClose(outer, &err);
}

// Everything an enumeration of the tree below pattern hands out, as a walk
// reads it: each name with its size and attribute or its failure's record,
// each subdirectory opened (with the walk's separator) while its parent's
// enumeration is open.  The open descriptors are counted at every name.
void enumerate(const std::string& pattern, std::vector<std::string>& seen, int depth = 0) {
  hostError err{};
  hostDir* dir = hostDirOpen(pattern.c_str(), &err);
  if (dir == nullptr) {
    seen.push_back("open " + pattern + ": " + err.info_hostError + " " +
                   std::to_string(err.code_hostError));
    return;
  }
  const std::string prefix = pattern.substr(0, pattern.size() - 1);
  for (;;) {
    hostDirEntry entry = freshEntry();
    err = hostError{};
    const int read = hostDirRead(dir, &err, &entry);
    if (read == 1) {
      break;
    }
    const std::string name = entry.name_hostDirEntry;
    if (read < 0) {
      seen.push_back(prefix + name + ": " + err.info_hostError + " " +
                     std::to_string(err.code_hostError));
      continue;
    }
    seen.push_back(prefix + name + " " + std::to_string(entry.size_hostDirEntry) + " " +
                   std::to_string(entry.attrib_hostDirEntry) + " " +
                   std::to_string(rescatOpenDescriptors()));
    if ((entry.attrib_hostDirEntry & HOST_ATTRIB_DIRECTORY) != 0 && name != "." && name != ".." &&
        depth < 3) {
      enumerate(prefix + name + prefix.back() + "*", seen, depth + 1);
    }
  }
  hostDirClose(dir, &err);
}

// The subdirectories of a directory are listed, and their statuses read, on
// threads as the directory opens; what the enumeration of each hands out
// later is what it would have read at its own open, one status at a time
// (as under a test seam): the names, sizes and failures with their records
// in the caller's spelling, a link back up refused as a loop, and no
// descriptor left open.
TEST(HostDir, SubdirectoriesListedAheadGiveWhatTheirOwnOpenWould) {
  rescatTempDir tmp;
  for (const char* dir : {"a", "b", "c/deeper", "d"}) {
    tmp.mkdir(dir);
  }
  for (int i = 0; i < 80; ++i) {
    tmp.write("a/f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
  }
  tmp.write("b/one", "1");
  fs::create_symlink("missing", tmp.path / "b/dangling");
  fs::create_symlink("..", tmp.path / "c/up");
  tmp.write("c/deeper/file", "12345");
  fs::create_symlink("../a", tmp.path / "d/to-a");
  for (const char separator : {'/', '\\'}) {
    const std::string top = tmp.path.string() + separator + "*";
    std::vector<std::string> ahead;
    enumerate(top, ahead);
    std::vector<std::string> oneByOne;
    {
      hostSeam seam;
      const hostSeamScope scope(seam);
      enumerate(top, oneByOne);
    }
    EXPECT_EQ(ahead, oneByOne);
    EXPECT_GT(ahead.size(), 170U);
  }
}

TEST(HostDir, NoDescriptorStaysOpenDuringAnEnumeration) {
  const int before = rescatOpenDescriptors();
  // A negative count means the descriptors cannot be counted on this system, and then there is
  // nothing to compare.
  if (before < 0) {
    GTEST_SKIP() << "no /proc/self/fd here";
  }
  rescatTempDir tmp;
  tmp.mkdir("a/b/c");
  hostError err = dirtyRecord();
  std::vector<hostDir*> open;
  // Four nested levels are open at once, as in a deep walk. If each kept a descriptor, the count
  // below would be four higher and a deep tree could run out of them.
  for (const char* dir : {"\\*", "\\a\\*", "\\a\\b\\*", "\\a\\b\\c\\*"}) {
    open.push_back(hostDirOpen((tmp.path.string() + dir).c_str(), &err));
    ASSERT_NE(open.back(), nullptr) << dir;
  }
  EXPECT_EQ(rescatOpenDescriptors(), before);
  // Closed innermost first, the order in which a walk comes back up.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    hostDirClose(*it, &err);
  }
}

// The built program sees the same enumeration: byte order, the directory
// attribute through a link, and a link to nothing left out of the catalog
// with its record said, never passed over in silence.
TEST(HostDir, TheToolListsATreeInByteOrder) {
  rescatTempDir tmp;
  tmp.write("tree/b.msb", "abc");
  tmp.write("tree/A.msb", "x");
  tmp.write("elsewhere/c.msb", "yy");
  fs::create_symlink("../elsewhere", tmp.path / "tree/linked");
  fs::create_symlink("nowhere", tmp.path / "tree/dangling.msb");
  // The program runs inside the temporary directory, so the list and the paths it prints are
  // relative and the same on every machine.
  const rescatRunResult run = rescatRunBinary({"-d", "tree\\*", ".msb"}, tmp.path);
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> order = {"tree\\A.msb", "tree\\b.msb", "tree\\linked\\c.msb"};
  std::size_t at = 0;
  for (const std::string& path : order) {
    // Each search starts where the last path was found, so a path printed too early is not found.
    // After a miss the position stays put, and the remaining paths are still checked.
    const std::size_t found = run.out.find(path, at);
    EXPECT_NE(found, std::string::npos) << path << " in order in\n" << run.out;
    at = found == std::string::npos ? at : found;
  }
  EXPECT_EQ(run.out.rfind("ZEN-27300: stat failed, ENOENT\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("ZEN-27303: tree\\dangling.msb\n"), std::string::npos) << run.out;
  // Three entries and not four: the dangling link is reported but not counted, and the run still
  // ends with status 0.
  EXPECT_NE(run.out.find("The catalog has 3 entries."), std::string::npos) << run.out;
}

// --- Files ---------------------------------------------------------------------

TEST(HostFile, ReadSeekTellAndShortReadAtTheEnd) {
  rescatTempDir tmp;
  const std::string path = tmp.write("data.bin", "0123456789").string();
  hostError err = dirtyRecord();
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(hostFileRead(file, buffer, 4, &err), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(hostFileTell(file, &err), 4);
  EXPECT_EQ(hostFileRead(file, buffer, sizeof buffer, &err), 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(hostFileRead(file, buffer, sizeof buffer, &err), 0);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_END, -3, &err), 0);
  EXPECT_EQ(hostFileTell(file, &err), 7);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 1, &err), 0);
  EXPECT_EQ(hostFileRead(file, buffer, 2, &err), 2);
  EXPECT_EQ(std::string(buffer, 2), "12");
  // A tell after a read after a seek is where the read left the file.
  EXPECT_EQ(hostFileTell(file, &err), 3);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 5, &err), 0);
  EXPECT_EQ(hostFileReadOnce(file, buffer, 2, &err), 2);
  EXPECT_EQ(hostFileTell(file, &err), 7);
  // Past the end is a position, not a failure; it reads nothing.
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 100, &err), 0);
  EXPECT_EQ(hostFileTell(file, &err), 100);
  EXPECT_EQ(hostFileRead(file, buffer, 1, &err), 0);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  EXPECT_EQ(err.code_hostError, 0);
}

TEST(HostFile, UpdateModeOverwritesInPlace) {
  rescatTempDir tmp;
  const fs::path path = tmp.write("lib.so", "0123456789");
  hostError err = dirtyRecord();
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(file, nullptr);
  // The first write lands at position 0 with the rest of the file kept, so this mode neither
  // empties the file nor appends to it.
  EXPECT_EQ(hostFileWrite(file, "AB", 2, &err), 2);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 6, &err), 0);
  EXPECT_EQ(hostFileWrite(file, "xy", 2, &err), 2);
  EXPECT_EQ(hostFileTell(file, &err), 8);
  char buffer[4] = {};
  // Reading and writing share one position: after the write at 6 it stands at 8, and the read
  // without a seek gets the last two bytes.
  EXPECT_EQ(hostFileRead(file, buffer, 2, &err), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(hostFileClose(file, &err), 0);
  EXPECT_EQ(rescatReadFile(path), "AB2345xy89");
  EXPECT_EQ(err.code_hostError, 0);
}

// The same after a write, a copy and a positioned write.
TEST(HostFile, TellAfterASeekThenAWriteOrACopy) {
  rescatTempDir tmp;
  const std::string path = tmp.write("data.bin", "0123456789").string();
  const std::string other = tmp.write("other.bin", "abcdef").string();
  hostError err = dirtyRecord();
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_UPDATE, &err);
  hostFile* from = hostFileOpen(other.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 2, &err), 0);
  EXPECT_EQ(hostFileWrite(file, "xy", 2, &err), 2);
  EXPECT_EQ(hostFileTell(file, &err), 4);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 1, &err), 0);
  EXPECT_EQ(hostFileCopy(from, file, 3, &err), 3);
  EXPECT_EQ(hostFileTell(file, &err), 4);
  EXPECT_EQ(hostFileTell(from, &err), 3);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_END, 0, &err), 0);
  EXPECT_EQ(hostFileWriteAt(file, "z", 1, 0, &err), 1);
  EXPECT_EQ(hostFileTell(file, &err), 10);
  EXPECT_EQ(hostFileClose(from, &err), 0);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  EXPECT_EQ(rescatReadFile(path), "zabc456789");
}

// Update mode must fail on a missing file. Creating one would turn a mistyped library name into a
// new empty file.
TEST(HostFile, UpdateModeNeverCreates) {
  rescatTempDir tmp;
  const std::string path = (tmp.path / "absent.so").string();
  for (int mode : {HOST_FILE_UPDATE, HOST_FILE_READ}) {
    hostError err = dirtyRecord();
    EXPECT_EQ(hostFileOpen(path.c_str(), mode, &err), nullptr);
    expectRecord(err, HOST_ERROR_SYSTEM, "open failed", "open", path, ENOENT);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(HostFile, FailuresNameTheFileAndTheCall) {
  rescatTempDir tmp;
  const std::string path = tmp.write("ro.bin", "0123456789").string();
  // The host's own separator works as well as the system's.
  const std::string spelled = tmp.path.string() + "\\ro.bin";
  hostError err = dirtyRecord();
  hostFile* file = hostFileOpen(spelled.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(file, nullptr);

  // Opening for reading succeeds, so the mistake shows only at the write, where the system refuses
  // the descriptor with EBADF.
  EXPECT_LT(hostFileWrite(file, "x", 1, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "write failed", "write", spelled, EBADF);

  // The record is made dirty again before each failure, so the expectation cannot be met by what
  // the last failure wrote.
  err = dirtyRecord();
  EXPECT_NE(hostFileSeek(file, HOST_SEEK_SET, -1, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "seek failed", "lseek", spelled, EINVAL);

  err = dirtyRecord();
  // Eleven back from the end of ten bytes would be position -1, which is refused like the negative
  // offset above.
  EXPECT_NE(hostFileSeek(file, HOST_SEEK_END, -11, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "seek failed", "lseek", spelled, EINVAL);
  EXPECT_EQ(hostFileClose(file, &err), 0);
}

// The routes of hostFileCopy on real files: the one the tool takes (no
// seam), the platform's copy under a seam, and the platform's read and
// write with the system's own copy left out, the way a refused copy goes.
struct copyRoute {
  const char* name;
  std::optional<hostCopyRoute> route;  // none: no seam
};
// The three copy tests run through all of these and expect the same results from each, so the
// routes cannot drift apart unnoticed.
const std::vector<copyRoute> COPY_ROUTES = {{"the tool's", std::nullopt},
                                            {"the system's", hostCopyRoute::system},
                                            {"read and write", hostCopyRoute::systemByReading}};

// Copies count bytes from source's position skip to target's position 7 on
// route; the copy's result, the positions afterwards and the target's bytes.
struct copyOutcome {
  // The count has 64 bits because a copy may be large. The positions have 32, the range that
  // hostFileTell reports.
  std::int64_t copied;
  std::int32_t fromAt;
  std::int32_t toAt;
  std::string target;
};
copyOutcome copyOn(const copyRoute& route, const std::string& source, const std::string& target,
                   std::int64_t skip, std::size_t count) {
  // The seam is declared before its scope, so it is destroyed after it. The scope is optional
  // because the tool's route runs with none, and it stays in force until the function returns.
  hostSeam seam;
  std::optional<hostSeamScope> scope;
  if (route.route) {
    seam.copy_hostSeam = *route.route;
    scope.emplace(seam);
  }
  hostError err = dirtyRecord();
  hostFile* from = hostFileOpen(source.c_str(), HOST_FILE_READ, &err);
  hostFile* to = hostFileOpen(target.c_str(), HOST_FILE_UPDATE, &err);
  EXPECT_NE(from, nullptr);
  EXPECT_NE(to, nullptr);
  if (from == nullptr || to == nullptr) {
    // The failed expectations have already marked the test; the empty outcome only lets the caller
    // go on.
    return {};
  }
  EXPECT_EQ(hostFileSeek(from, HOST_SEEK_SET, skip, &err), 0);
  EXPECT_EQ(hostFileSeek(to, HOST_SEEK_SET, 7, &err), 0);
  // A braced list is evaluated from left to right, so the copy runs before both positions are
  // asked for. As arguments of an ordinary call the order would be open.
  copyOutcome outcome{hostFileCopy(from, to, count, &err), hostFileTell(from, &err),
                      hostFileTell(to, &err), ""};
  EXPECT_EQ(hostFileClose(from, &err), 0);
  EXPECT_EQ(hostFileClose(to, &err), 0);
  EXPECT_EQ(err.code_hostError, 0) << err.message_hostError;
  // The target is read back only after it was closed, through the file system and not through the
  // handle under test.
  outcome.target = rescatReadFile(target);
  return outcome;
}

// Multiplying by 131 repeats every 256 bytes, and the second term shifts that pattern by one every
// 977. Byte 209 is 243, and byte 977, which would otherwise repeat it, is 244. A buffer copied
// twice or to the wrong place therefore shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  }
  return bytes;
}

// Whole copies and parts, from each file's position, both positions moved
// on, fewer bytes only at the source's end; over and past the target's end.
TEST(HostFile, CopyMovesARangeFromPositionToPosition) {
  rescatTempDir tmp;
  // Three full buffers and 17 bytes, so a whole copy also has to handle a last piece that does not
  // fill the buffer.
  const std::string data = patterned(3 * HOST_COPY_BUFFER + 17);
  const std::string source = tmp.write("source.bin", data).string();
  const std::string target = (tmp.path / "target.bin").string();
  const std::string old(64, 'x');
  struct copyCase {
    const char* name;
    std::int64_t skip;
    std::size_t count;
    std::size_t copied;
  };
  // The copied column is the count cut to what the source holds behind skip: from 100 on, a
  // request for the whole size gets 100 bytes less. Starting at the end or asking for nothing
  // gives 0, which is a success.
  const std::vector<copyCase> cases = {
      {"the whole file", 0, data.size(), data.size()},
      {"a part inside the target", 1000, 40, 40},
      {"a part across buffers", 5, HOST_COPY_BUFFER + 3, HOST_COPY_BUFFER + 3},
      {"more than the source holds", 100, data.size(), data.size() - 100},
      {"from the source's end", static_cast<std::int64_t>(data.size()), 50, 0},
      {"nothing", 0, 0, 0},
  };
  for (const copyRoute& route : COPY_ROUTES) {
    for (const copyCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      // The target gets its old 64 bytes back each time, since the case before may have
      // overwritten or lengthened it.
      rescatWriteFile(target, old);
      const copyOutcome outcome = copyOn(route, source, target, c.skip, c.count);
      EXPECT_EQ(outcome.copied, static_cast<std::int64_t>(c.copied));
      EXPECT_EQ(outcome.fromAt, c.skip + static_cast<std::int64_t>(c.copied));
      EXPECT_EQ(outcome.toAt, 7 + static_cast<std::int64_t>(c.copied));
      std::string expected = old;
      // At most the 57 bytes behind position 7 are replaced. A copy of 40 leaves the last 17 in
      // place, and a longer one makes the file grow. For the copy from the source's end, substr at
      // exactly the size is allowed and gives an empty text.
      expected.replace(7, std::min(c.copied, old.size() - 7),
                       data.substr(static_cast<std::size_t>(c.skip), c.copied));
      EXPECT_TRUE(outcome.target == expected) << "the target's bytes differ";
    }
  }
}

// Where the system refuses its own copy or gives nothing, the copy goes on
// by read and write: between two file systems (a tmpfs and the temporary
// directory, unless that is one too), and from a file that a pseudo file
// system says is empty.
TEST(HostFile, CopyFallsBackWhereTheSystemCannotCopy) {
  rescatTempDir tmp;
  struct fallbackCase {
    const char* name;
    fs::path source;
  };
  std::vector<fallbackCase> cases;
  const std::string data = patterned(HOST_COPY_BUFFER + 99);
  // /dev/shm is a tmpfs of its own wherever it exists.
  std::error_code ec;
  // The name is taken from the temporary directory's own, so test runs side by side do not share
  // the file.
  const fs::path shm = fs::path("/dev/shm") / ("rescat-" + tmp.path.filename().string());
  if (fs::is_directory("/dev/shm", ec)) {
    rescatWriteFile(shm, data);
    cases.push_back({"from another file system", shm});
  }
  // This file reports a size of 0 but has contents when read, so a copy that trusts the size would
  // stop before it began.
  if (!rescatReadFile("/proc/version").empty()) {
    cases.push_back({"from a file that says it is empty", "/proc/version"});
  }
  if (cases.empty()) {
    GTEST_SKIP() << "no second file system and no /proc here";
  }
  const std::string target = (tmp.path / "target.bin").string();
  for (const copyRoute& route : COPY_ROUTES) {
    for (const fallbackCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      const std::string bytes = rescatReadFile(c.source);
      rescatWriteFile(target, "0123456");
      // The count is larger than the made source, so the copy must find the end by itself. It
      // starts at position 7, right behind the 7 bytes of the target, and thus appends.
      const copyOutcome outcome = copyOn(route, c.source.string(), target, 0, 2 * data.size());
      EXPECT_EQ(outcome.copied, static_cast<std::int64_t>(bytes.size()));
      EXPECT_TRUE(outcome.target == "0123456" + bytes);
    }
  }
  // The form with an error code does not throw, which is what is needed where /dev/shm does not
  // exist and no file was made.
  fs::remove(shm, ec);
}

// The replace mode's copy: the whole file, extents shared where the file
// system can and copied elsewhere (from another file system too), with the
// source's permission bits rather than the umask's, both files at their
// start; given its name, it stands for the source byte for byte.
TEST(HostFile, ACloneIsTheWholeFileWithItsPermissionBits) {
  rescatTempDir tmp;
  const std::string data = patterned(3 * HOST_COPY_BUFFER + 17);
  std::vector<fs::path> sources = {tmp.path / "lib.so"};
  std::error_code ec;
  const fs::path shm = fs::path("/dev/shm") / ("rescat-" + tmp.path.filename().string());
  if (fs::is_directory("/dev/shm", ec)) {
    sources.push_back(shm);
  }
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.string());
    rescatWriteFile(source, data);
    fs::permissions(source, fs::perms(0750));
    hostError err{};
    hostFile* from = hostFileOpen(source.c_str(), HOST_FILE_UPDATE, &err);
    ASSERT_NE(from, nullptr) << err.message_hostError;
    const std::string copy = (tmp.path / "copy.so").string();
    const char* name = nullptr;
    hostTree* tree = hostTreeOpenFor(copy.c_str(), &name, &err);
    ASSERT_NE(tree, nullptr) << err.message_hostError;
    hostFile* to = hostTreeCreate(tree, name, &err);
    ASSERT_NE(to, nullptr) << err.message_hostError;
    const int cloned = hostFileClone(from, to, &err);
    EXPECT_TRUE(cloned == HOST_CLONE_SHARED || cloned == HOST_CLONE_COPIED)
        << cloned << " " << err.message_hostError;
    EXPECT_EQ(hostFileTell(from, &err), 0);
    EXPECT_EQ(hostFileTell(to, &err), 0);
    EXPECT_EQ(hostTreeCommit(tree, to, &err), 0) << err.message_hostError;
    hostTreeClose(tree);
    EXPECT_EQ(hostFileClose(from, &err), 0);
    EXPECT_TRUE(rescatReadFile(copy) == data);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms(0750));
    fs::remove(copy);
  }
  fs::remove(shm, ec);
}

// A copy that fails says which file failed, in the record of the read or
// the write that failed, whichever route it took; what came before stays.
TEST(HostFile, ACopyThatFailsNamesTheFileThatFailed) {
  rescatTempDir tmp;
  const std::string source = tmp.write("source.bin", patterned(5000)).string();
  const std::string readOnly = tmp.write("ro.bin", "0123456789").string();
  for (const copyRoute& route : COPY_ROUTES) {
    SCOPED_TRACE(route.name);
    hostSeam seam;
    std::optional<hostSeamScope> scope;
    if (route.route) {
      seam.copy_hostSeam = *route.route;
      scope.emplace(seam);
    }
    hostError err = dirtyRecord();
    hostFile* from = hostFileOpen(source.c_str(), HOST_FILE_READ, &err);
    // The target is opened for reading only, so the source can be read and the first write is what
    // fails.
    hostFile* to = hostFileOpen(readOnly.c_str(), HOST_FILE_READ, &err);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(hostFileCopy(from, to, 5000, &err), HOST_COPY_WRITE_FAILED);
    expectRecord(err, HOST_ERROR_SYSTEM, "write failed", "write", readOnly, EBADF);

    // A file whose read fails: this process's memory at address 0.
    if (hostFile* memory = hostFileOpen("/proc/self/mem", HOST_FILE_READ, &err)) {
      // The source file serves as the target here. The read fails before anything is written, so
      // its contents remain for the copies that follow.
      hostFile* target = hostFileOpen(source.c_str(), HOST_FILE_UPDATE, &err);
      ASSERT_NE(target, nullptr);
      err = dirtyRecord();
      EXPECT_EQ(hostFileCopy(memory, target, 100, &err), HOST_COPY_READ_FAILED);
      expectRecord(err, HOST_ERROR_SYSTEM, "read failed", "read", "/proc/self/mem", EIO);
      EXPECT_EQ(hostFileClose(target, &err), 0);
      EXPECT_EQ(hostFileClose(memory, &err), 0);
    }

    err = dirtyRecord();
    // A null file is reported as a failure of its own side, with the internal code and no system
    // call made for it.
    EXPECT_EQ(hostFileCopy(nullptr, to, 1, &err), HOST_COPY_READ_FAILED);
    EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
    err = dirtyRecord();
    EXPECT_EQ(hostFileCopy(from, nullptr, 1, &err), HOST_COPY_WRITE_FAILED);
    EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
    EXPECT_EQ(hostFileClose(from, &err), 0);
    EXPECT_EQ(hostFileClose(to, &err), 0);
  }

  // A planned failure midway: the bytes in front of it are copied for real.
  const std::string target = tmp.write("target.bin", std::string(16, '.')).string();
  // Only a seam can plan a failure, so the route without one is left out.
  for (const copyRoute& route : COPY_ROUTES) {
    if (!route.route) {
      continue;
    }
    SCOPED_TRACE(route.name);
    rescatWriteFile(target, std::string(16, '.'));
    hostSeam seam;
    seam.copy_hostSeam = *route.route;
    hostFault fault = hostSeamFault(hostCall::fileCopy, 1);
    fault.error_hostFault = hostSeamError(HOST_ERROR_SYSTEM, "copy failed", "copy", "planned", EIO);
    fault.result_hostFault = HOST_COPY_WRITE_FAILED;
    // Ten bytes are really copied before the planned result is returned, as with a disk that fills
    // up on the way.
    fault.copied_hostFault = 10;
    seam.faults_hostSeam = {fault};
    // The fault is in the seam before the scope puts it in force, and the copy below is the first
    // one the scope sees.
    hostSeamScope scope(seam);
    hostError err = dirtyRecord();
    hostFile* from = hostFileOpen(source.c_str(), HOST_FILE_READ, &err);
    hostFile* to = hostFileOpen(target.c_str(), HOST_FILE_UPDATE, &err);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(hostFileCopy(from, to, 5000, &err), HOST_COPY_WRITE_FAILED);
    // The planned record arrives as it was written, with its own wording and not that of a failed
    // write.
    expectRecord(err, HOST_ERROR_SYSTEM, "copy failed", "copy", "planned", EIO);
    EXPECT_EQ(hostFileTell(to, &err), 10);
    EXPECT_EQ(hostFileClose(from, &err), 0);
    EXPECT_EQ(hostFileClose(to, &err), 0);
    // The target keeps its 16 bytes: ten from the source and six old dots. patterned(10) can stand
    // for the start of the longer source, because each byte depends on its index alone.
    EXPECT_EQ(rescatReadFile(target), patterned(10) + std::string(6, '.'));
  }
}

// Only regular files are served: a directory fails at once, and so does a
// FIFO, which a blocking open would wait on for ever.
TEST(HostFile, OnlyRegularFilesOpen) {
  rescatTempDir tmp;
  for (int mode : {HOST_FILE_READ, HOST_FILE_UPDATE}) {
    hostError err = dirtyRecord();
    // Both modes are tried, since a system may let a directory be opened for reading and refuse it
    // only for writing.
    EXPECT_EQ(hostFileOpen(tmp.path.c_str(), mode, &err), nullptr);
    EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(EISDIR));
  }
  const fs::path fifo = tmp.path / "pipe";
  // The standard library cannot make a FIFO, so the shell does. The directory checks above have
  // already run if this part is skipped.
  if (std::system(("mkfifo '" + fifo.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "mkfifo is not available";
  }
  for (int mode : {HOST_FILE_READ, HOST_FILE_UPDATE}) {
    hostError err = dirtyRecord();
    EXPECT_EQ(hostFileOpen(fifo.c_str(), mode, &err), nullptr);
    expectRecord(err, HOST_ERROR_SYSTEM, "not a regular file", "open", fifo.string(), EINVAL);
  }
}

// The descriptor the next open takes: the lowest one free.
int lowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
  }
  return fd;
}

// What is opened and then refused for not being a regular file is closed
// again: the next open takes the same descriptor as before the refusal.
TEST(HostFile, ARefusedOpenLeavesNoDescriptorOpen) {
  rescatTempDir tmp;
  const fs::path fifo = tmp.path / "pipe";
  const bool haveFifo = std::system(("mkfifo '" + fifo.string() + "' 2>/dev/null").c_str()) == 0;
  struct refusal {
    std::string path;
    int mode;
  };
  // A directory opens for reading, a device and a FIFO in either mode,
  // before the check refuses them; a create opens the device too.
  std::vector<refusal> refusals = {{tmp.path.string(), HOST_FILE_READ},
                                   {"/dev/null", HOST_FILE_READ},
                                   {"/dev/null", HOST_FILE_UPDATE}};
  if (haveFifo) {
    refusals.push_back({fifo.string(), HOST_FILE_READ});
    refusals.push_back({fifo.string(), HOST_FILE_UPDATE});
  }
  const int lowest = lowestFreeDescriptor();
  ASSERT_GE(lowest, 0);
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.path + (r.mode == HOST_FILE_READ ? " for reading" : " for update"));
    hostError err = dirtyRecord();
    EXPECT_EQ(hostFileOpen(r.path.c_str(), r.mode, &err), nullptr);
    EXPECT_STREQ(err.message_hostError, "not a regular file");
    EXPECT_EQ(lowestFreeDescriptor(), lowest);
  }
  hostError err = dirtyRecord();
  EXPECT_EQ(hostFileCreate("/dev/null", &err), nullptr);
  EXPECT_STREQ(err.message_hostError, "not a regular file");
  EXPECT_EQ(lowestFreeDescriptor(), lowest);
}

// The library's lock belongs to the open file that took it, not to the
// process: a second descriptor of the same file, opened and closed by the
// holder (a data file that is the library itself), leaves it in place.  The
// contender is a descriptor of its own that tries the lock without waiting.
TEST(HostFile, ALockOutlivesTheCloseOfAnotherDescriptorOfItsFile) {
#ifndef F_OFD_SETLK
  GTEST_SKIP() << "the system has no locks that belong to an open file";
#else
  rescatTempDir tmp;
  const std::string path = tmp.write("lib.so", "library").string();
  hostError err = dirtyRecord();
  hostFile* held = hostFileOpen(path.c_str(), HOST_FILE_UPDATE, &err);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(hostFileLock(held, &err), 0);
  hostFile* other = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(hostFileClose(other, &err), 0);

  const int contender = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(contender, 0);
  const auto tryLock = [&] {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(contender, F_OFD_SETLK, &whole) == 0;
  };
  EXPECT_FALSE(tryLock()) << "the lock went with the other descriptor's close";
  ASSERT_EQ(hostFileClose(held, &err), 0);
  EXPECT_TRUE(tryLock()) << "the lock outlived its holder's close";
  close(contender);
#endif
}

TEST(HostFile, TellRefusesPositionsPast2GiB) {
  rescatTempDir tmp;
  const fs::path path = tmp.write("big", "");
  // The size is 2147483649, two more than the largest 32-bit signed number.
  fs::resize_file(path, 0x80000001ULL);  // sparse
  hostError err = dirtyRecord();
  hostFile* file = hostFileOpen(path.c_str(), HOST_FILE_READ, &err);
  ASSERT_NE(file, nullptr);
  // Two back from the end is 2147483647, the last position that can still be told. The end itself
  // can be sought but not told, so a caller must not take a good seek as a promise that the
  // position fits.
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_END, -2, &err), 0);
  EXPECT_EQ(hostFileTell(file, &err), INT32_MAX);
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_END, 0, &err), 0);
  EXPECT_LT(hostFileTell(file, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "tell failed", "lseek", path.string(), EOVERFLOW);
  // A 64-bit offset reaches beyond 4 GiB.
  EXPECT_EQ(hostFileSeek(file, HOST_SEEK_SET, 0x100000000LL, &err), 0);
  EXPECT_EQ(hostFileClose(file, &err), 0);
}

TEST(HostFile, AccessTellsReadable) {
  rescatTempDir tmp;
  const std::string path = tmp.write("here", "x").string();
  hostError err = dirtyRecord();
  EXPECT_EQ(hostFileAccess(path.c_str(), HOST_ACCESS_READ, &err), 0);
  EXPECT_EQ(err.code_hostError, 0);
  const std::string missing = tmp.path.string() + "\\gone";
  EXPECT_LT(hostFileAccess(missing.c_str(), HOST_ACCESS_READ, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "access failed", "access", missing, ENOENT);
}

TEST(HostFile, AccessRefusesAnUnreadableFile) {
  rescatTempDir tmp;
  const std::string path = tmp.write("locked", "x").string();
  fs::permissions(path, fs::perms::none);
  // A privileged user can read the file whatever its permissions are, and the call would then
  // rightly succeed.
  if (rescatCanRead(path)) {
    GTEST_SKIP() << "permissions do not bind this user";
  }
  hostError err = dirtyRecord();
  EXPECT_LT(hostFileAccess(path.c_str(), HOST_ACCESS_READ, &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "access failed", "access", path, EACCES);
}

TEST(HostFile, CreateMakesOrEmptiesARegularFileOnly) {
  rescatTempDir tmp;
  const fs::path path = tmp.path / "new.bin";
  hostError err = dirtyRecord();
  hostFile* file = hostFileCreate(path.c_str(), &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileWrite(file, "long contents", 13, &err), 13);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  // Creating over an existing file empties it first. Without that the shorter text would leave the
  // old tail, and the file would read \"shortcontents\".
  file = hostFileCreate(path.c_str(), &err);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostFileWrite(file, "short", 5, &err), 5);
  EXPECT_EQ(hostFileClose(file, &err), 0);
  EXPECT_EQ(rescatReadFile(path), "short");
  EXPECT_EQ(err.code_hostError, 0);

  // A link in the file's place is neither followed nor written.
  const fs::path target = tmp.write("target.bin", "kept");
  fs::create_symlink(target, tmp.path / "link.bin");
  err = dirtyRecord();
  // The open fails at the link itself with ELOOP, so creating an output can never overwrite a file
  // elsewhere through a link.
  EXPECT_EQ(hostFileCreate((tmp.path / "link.bin").c_str(), &err), nullptr);
  expectRecord(err, HOST_ERROR_SYSTEM, "create failed", "open", (tmp.path / "link.bin").string(),
               ELOOP);
  EXPECT_EQ(rescatReadFile(target), "kept");
  err = dirtyRecord();
  EXPECT_EQ(hostFileCreate(tmp.path.c_str(), &err), nullptr);
  EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(EISDIR));
  const std::string missing = (tmp.path / "absent" / "x.bin").string();
  err = dirtyRecord();
  // The missing directory in the path is not made on the way.
  EXPECT_EQ(hostFileCreate(missing.c_str(), &err), nullptr);
  expectRecord(err, HOST_ERROR_SYSTEM, "create failed", "open", missing, ENOENT);
  const fs::path fifo = tmp.path / "pipe";
  if (std::system(("mkfifo '" + fifo.string() + "' 2>/dev/null").c_str()) == 0) {
    // No reader: the open fails at once instead of waiting for one.
    err = dirtyRecord();
    EXPECT_EQ(hostFileCreate(fifo.c_str(), &err), nullptr);
    EXPECT_EQ(err.code_hostError, HOST_ERROR_SYSTEM);
  }
}

// Success has three answers, made, already there and reached through a link, so that a caller can
// treat a linked directory differently. Anything below 0 is a failure with a record.
TEST(HostDir, MakeTellsWhatIsThere) {
  rescatTempDir tmp;
  hostError err = dirtyRecord();
  const std::string made = tmp.path.string() + "\\made";
  EXPECT_EQ(hostDirMake(made.c_str(), &err), HOST_DIR_MADE);
  EXPECT_TRUE(fs::is_directory(tmp.path / "made"));
  EXPECT_EQ(hostDirMake(made.c_str(), &err), HOST_DIR_EXISTED);
  fs::create_directory_symlink(tmp.path / "made", tmp.path / "link");
  EXPECT_EQ(hostDirMake((tmp.path / "link").c_str(), &err), HOST_DIR_LINKED);
  // None of the three successes wrote to the record, although the directory existed in two of
  // them.
  EXPECT_EQ(err.code_hostError, 0);

  const fs::path file = tmp.write("file", "x");
  // Something is there but it is no directory. A link to a file is judged by its target and gets
  // the same error.
  EXPECT_LT(hostDirMake(file.c_str(), &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "not a directory", "mkdir", file.string(), ENOTDIR);
  fs::create_symlink(file, tmp.path / "filelink");
  err = dirtyRecord();
  EXPECT_LT(hostDirMake((tmp.path / "filelink").c_str(), &err), 0);
  EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(ENOTDIR));
  const std::string orphan = (tmp.path / "absent" / "sub").string();
  err = dirtyRecord();
  // Only the last component is made, so a caller that needs a whole path has to make each level in
  // turn.
  EXPECT_LT(hostDirMake(orphan.c_str(), &err), 0);
  expectRecord(err, HOST_ERROR_SYSTEM, "mkdir failed", "mkdir", orphan, ENOENT);
}

// Null handles, a null path and an unknown mode must come back as the internal code, apart from
// the system's failures, and must not crash.
TEST(HostFile, MisuseIsAnInternalError) {
  hostError err = dirtyRecord();
  char byte = 0;
  EXPECT_LT(hostFileRead(nullptr, &byte, 1, &err), 0);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  expectTerminated(err);
  err = dirtyRecord();
  EXPECT_LT(hostFileWrite(nullptr, &byte, 1, &err), 0);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  err = dirtyRecord();
  EXPECT_LT(hostFileTell(nullptr, &err), 0);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  err = dirtyRecord();
  EXPECT_LT(hostFileClose(nullptr, &err), 0);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  err = dirtyRecord();
  hostDirEntry entry = freshEntry();
  EXPECT_LT(hostDirRead(nullptr, &err, &entry), 0);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  err = dirtyRecord();
  EXPECT_EQ(hostFileOpen(nullptr, HOST_FILE_READ, &err), nullptr);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
  err = dirtyRecord();
  // /dev/null is no regular file, and that alone would give the system code. The internal code
  // shows that the mode is judged first.
  EXPECT_EQ(hostFileOpen("/dev/null", 7, &err), nullptr);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_INTERNAL);
}

// --- The error record and the error texts ----------------------------------------

TEST(HostError, LongPathsKeepTheirEndWithinTheField) {
  rescatTempDir tmp;
  // Three such components come to more than 360 bytes, enough to overflow the record's field.
  const std::string component(120, 'd');
  const std::string pattern =
      tmp.path.string() + "\\" + component + "\\" + component + "\\" + component + "\\end*.msb";
  hostError err = dirtyRecord();
  EXPECT_EQ(hostDirOpen(pattern.c_str(), &err), nullptr);
  // One byte goes to the terminator and three to the dots, so a field of 64 bytes would keep the
  // last 60 of the path. The end is the part that tells one file from another.
  const std::size_t room = sizeof err.info_hostError - 1;
  const std::string expected = "..." + pattern.substr(pattern.size() - (room - 3));
  expectRecord(err, HOST_ERROR_SYSTEM, "opendir failed", "opendir", expected, ENOENT);
  EXPECT_EQ(std::strlen(err.info_hostError), room);

  // A path beyond what the host hands to the system fails cleanly too.
  const std::string huge = tmp.path.string() + "/" + std::string(9000, 'p');
  err = dirtyRecord();
  EXPECT_EQ(hostFileOpen(huge.c_str(), HOST_FILE_READ, &err), nullptr);
  EXPECT_EQ(err.code_hostError, HOST_ERROR_SYSTEM);
  EXPECT_EQ(err.oserr_hostError, static_cast<std::uint32_t>(ENAMETOOLONG));
  // The same rule holds here: the field is full to its last usable byte and still terminated.
  EXPECT_EQ(std::strlen(err.info_hostError), room);
}

TEST(HostError, ShortNamesOfErrorNumbers) {
  struct Case {
    std::uint32_t oserr;
    std::size_t size;
    const char* text;
  };
  // The size includes the terminator, so 10 leaves nine letters and ENAMETOOLONG loses its last
  // three. A number without a known name becomes E and its digits, cut in the same way: 4000000000
  // loses its last two zeros.
  const std::vector<Case> cases = {
      {ENOENT, 10, "ENOENT"},
      {EACCES, 10, "EACCES"},
      {ELOOP, 10, "ELOOP"},
      {EOVERFLOW, 10, "EOVERFLOW"},
      {ENAMETOOLONG, 10, "ENAMETOOL"},
      {ENOENT, 3, "EN"},
      {ENOENT, 1, ""},
      {99999, 10, "E99999"},
      {4000000000u, 10, "E40000000"},
      {0, 10, "E0"},
  };
  for (const Case& c : cases) {
    // The buffer is larger than any size in the table, so the byte just behind the given size can
    // be checked for a stray write.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    hostOsErrorText(c.oserr, buffer, c.size);
    EXPECT_STREQ(buffer, c.text) << c.oserr << " in " << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
  }
}

TEST(HostError, LongMessagesComeFromTheSystem) {
  char buffer[80];
  EXPECT_EQ(hostOsErrorMessage(ENOENT, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, std::strerror(ENOENT));
  char small[6];
  std::memset(small, '#', sizeof small);
  // A size of 5 gives four letters and the terminator, and the sixth byte must keep its mark. A
  // shortened message still counts as found.
  EXPECT_EQ(hostOsErrorMessage(ENOENT, small, 5), 1);
  EXPECT_EQ(std::string(small), std::string(std::strerror(ENOENT)).substr(0, 4));
  EXPECT_EQ(small[5], '#');
  std::memset(buffer, '#', sizeof buffer);
  // 0 stands for no error, so there is no message: the call returns 0 and leaves the buffer as it
  // was.
  EXPECT_EQ(hostOsErrorMessage(0, buffer, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], '#');
}

// --- The environment -----------------------------------------------------------

TEST(HostEnv, GetEnvContract) {
  rescatScopedEnv env{
      {"RESCAT_T_VALUE", "abcde"}, {"RESCAT_T_EMPTY", ""}, {"RESCAT_T_UNSET", std::nullopt}};
  char buffer[8];
  // The name is given by its length; what follows it is not part of it.
  const char* name = "RESCAT_T_VALUE_AND_MORE";
  // The name is 14 bytes long, so the lookup must stop before \"_AND_MORE\". The result is the
  // value's length without its terminator.
  EXPECT_EQ(hostGetEnv(name, 14, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "abcde");
  // An empty value and a missing variable both give 0, so a caller that must tell them apart needs
  // another way.
  EXPECT_EQ(hostGetEnv("RESCAT_T_EMPTY", 14, buffer, sizeof buffer), 0);
  EXPECT_EQ(hostGetEnv("RESCAT_T_UNSET", 14, buffer, sizeof buffer), 0);
  // The value needs its terminator's room as well.
  EXPECT_EQ(hostGetEnv(name, 14, buffer, 6), 5);
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(hostGetEnv(name, 14, buffer, 5), -1);
  EXPECT_EQ(buffer[0], '#');
}

TEST(HostEnv, SetEnvSetsAndRemoves) {
  // The guard restores whatever the variable was before, although the calls below change it behind
  // the guard's back.
  rescatScopedEnv env{{"RESCAT_T_SET", std::nullopt}};
  char buffer[16];
  EXPECT_EQ(hostSetEnv("RESCAT_T_SET", "on"), 0);
  EXPECT_EQ(hostGetEnv("RESCAT_T_SET", 12, buffer, sizeof buffer), 2);
  // A null value removes the variable; an empty text would set it to nothing.
  EXPECT_EQ(hostSetEnv("RESCAT_T_SET", nullptr), 0);
  EXPECT_EQ(hostGetEnv("RESCAT_T_SET", 12, buffer, sizeof buffer), 0);
  // An empty name, a name with an equals sign and a null name are refused, since the environment
  // stores each variable as name=value.
  EXPECT_EQ(hostSetEnv("", "x"), -1);
  EXPECT_EQ(hostSetEnv("A=B", "x"), -1);
  EXPECT_EQ(hostSetEnv(nullptr, "x"), -1);
}

TEST(HostEnv, ScopedEnvRestoresOldValues) {
  // The starting values are set directly, outside any guard, one present and one absent, to cover
  // both ways of restoring.
  ASSERT_EQ(hostSetEnv("RESCAT_T_OLD", "before"), 0);
  ASSERT_EQ(hostSetEnv("RESCAT_T_NEW", nullptr), 0);
  {
    rescatScopedEnv env{{"RESCAT_T_OLD", std::nullopt}, {"RESCAT_T_NEW", "a"}};
    // A second change under the same guard must not replace the remembered value: the variable has
    // to end up absent, not back at \"a\".
    env.set("RESCAT_T_NEW", "b");
    // The values are read with the standard getenv, so the guard is checked against the real
    // environment and not through the host's own calls.
    EXPECT_EQ(std::getenv("RESCAT_T_OLD"), nullptr);
    EXPECT_STREQ(std::getenv("RESCAT_T_NEW"), "b");
  }
  EXPECT_STREQ(std::getenv("RESCAT_T_OLD"), "before");
  EXPECT_EQ(std::getenv("RESCAT_T_NEW"), nullptr);
  // No guard covers this variable, so the test removes it itself.
  hostSetEnv("RESCAT_T_OLD", nullptr);
}

}  // namespace
