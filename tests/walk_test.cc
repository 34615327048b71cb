// The directory walk: list splitting, enumeration order, descents, the skip
// list, enumeration failures and the time zone entry, in this process through
// the host seam and with the built program on real trees.
#include "catalog/walk.h"
#include "catalog/tzfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_seam.h"
#include "host/host_tz.h"
#include "kit/faults.h"
#include "kit/product_home.h"
#include "kit/step.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

using catalogRows = std::vector<std::pair<std::uint32_t, std::string>>;

// The listing -d prints for rows (size, path) in catalog order.
std::string listing(const catalogRows& rows) {
  // The text begins with an empty line, then the count, then one line per row. With no rows it is
  // just "\nThe catalog has 0 entries.\n", which the tests of empty lists rely on.
  std::string text = "\nThe catalog has " + std::to_string(rows.size()) + " entries.\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char line[64];
    // Index and size are padded on the right to ten columns, so the path starts at column 23. Row
    // 0 of size 1 gives "0", nine spaces, ":1", nine spaces and one more space before the path.
    std::snprintf(line, sizeof line, "%-10zu:%-10u ", i, rows[i].first);
    text += line + rows[i].second + "\n";
  }
  return text;
}

// Fixed operating-system texts, so that an error record prints the same
// lines on every system.
void planErrorTexts(hostSeam& seam) {
  // The last argument 0 keeps the answer in force for every later call as well: the time zone test
  // plans these texts once and expects them in three records.
  seam.faults_hostSeam.push_back(rescatGiving(hostCall::osErrorText, 1, "ENOENT", 0));
  seam.faults_hostSeam.push_back(
      rescatGiving(hostCall::osErrorMessage, 1, "No such file or directory", 0));
}

// The lines of a record (code -2, ENOENT texts as planned above).
std::string openFailureLines(const std::string& info) {
  std::string lines =
      "ZEN-27300: opendir failed, ENOENT\n"
      "ZEN-27301: No such file or directory\n"
      "ZEN-27302: opendir\n";
  // A failure without info has no fourth line, so the descent tests, which plan openFailure(""),
  // expect three lines only.
  if (!info.empty()) {
    lines += "ZEN-27303: " + info + "\n";
  }
  return lines;
}

// The 2 is the system error number of ENOENT, given as a literal so that it agrees with the texts
// of planErrorTexts on every system.
hostError openFailure(const std::string& info) {
  return hostSeamError(HOST_ERROR_SYSTEM, "opendir failed", "opendir", info.c_str(), 2);
}

rescatRunResult listInProcess(const std::string& list, hostSeam& seam) {
  return rescatRunInProcess({"rescat", "-d", list, ".msb .nlb .dat"}, seam);
}

// a.msb (1 byte), b.msb (2), sub/c.msb (3), sub/deep/d.nlb (4), sub/e (0),
// z.txt (5) below data.
struct dataTree {
  // b.msb is written before a.msb, so a listing in order of creation would not match the expected
  // rows. The sizes 0 to 5 are all different, which ties each row to one file.
  dataTree() {
    dir.write("data/b.msb", "bb");
    dir.write("data/a.msb", "a");
    dir.write("data/sub/c.msb", "ccc");
    dir.write("data/sub/deep/d.nlb", "dddd");
    dir.write("data/sub/e", "");
    dir.write("data/z.txt", "zzzzz");
  }
  std::string root() const { return dir.path.string(); }
  // The files live in this temporary directory, so a dataTree has to stay in scope until the run
  // that walks it has ended.
  rescatTempDir dir;
};

TEST(WalkTest, CatalogsInEnumerationOrderAndDescendsWhereADirectoryIsMet) {
  const dataTree tree;
  const std::string d = tree.root() + "/data";
  // The three rows of sub stand between b.msb and z.txt: the walk goes down as soon as it meets a
  // directory and finishes it before it takes the parent's next name.
  const catalogRows whole = {{1, d + "/a.msb"},          {2, d + "/b.msb"}, {3, d + "/sub/c.msb"},
                             {4, d + "/sub/deep/d.nlb"}, {0, d + "/sub/e"}, {5, d + "/z.txt"}};
  struct walkCase {
    std::string list;
    catalogRows rows;
  };
  const walkCase cases[] = {
      {d + "/*", whole},
      // A plain directory is the parent's entry that names it.
      {d, whole},
      {d + "/", whole},
      {d + "/s*", {{3, d + "/sub/c.msb"}, {4, d + "/sub/deep/d.nlb"}, {0, d + "/sub/e"}}},
      {d + "/*.msb", {{1, d + "/a.msb"}, {2, d + "/b.msb"}}},
      {d + "/sql*.msb", {}},
      // The paths keep the separator the entry was split at; a descent adds it.
      {d + "\\*.msb", {{1, d + "\\a.msb"}, {2, d + "\\b.msb"}}},
      {d + "\\sub", {{3, d + "\\sub\\c.msb"}, {4, d + "\\sub\\deep\\d.nlb"}, {0, d + "\\sub\\e"}}},
      {tree.root() + "/./data//sub/deep/*", {{4, tree.root() + "/./data//sub/deep/d.nlb"}}},
      // List order, then enumeration order; nothing is merged or sorted.
      {d + "/sub/deep/*.nlb " + d + "/*.msb " + d + "/*.msb",
       {{4, d + "/sub/deep/d.nlb"},
        {1, d + "/a.msb"},
        {2, d + "/b.msb"},
        {1, d + "/a.msb"},
        {2, d + "/b.msb"}}},
  };
  for (const walkCase& c : cases) {
    SCOPED_TRACE(c.list);
    // Calls are counted per seam, so each case takes a fresh one; a shared seam would add up the
    // opens and closes of earlier cases.
    hostSeam seam;
    const rescatRunResult run = listInProcess(c.list, seam);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, listing(c.rows));
    // Each directory opened, descents included, has to be closed again. The counts are compared
    // with each other because the number of opens differs from case to case.
    EXPECT_EQ(rescatCalls(seam, hostCall::dirClose), rescatCalls(seam, hostCall::dirOpen));
  }
}

TEST(WalkTest, SplitsTheListAtSpacesOnly) {
#ifdef _WIN32
  // Skipping returns from the test here, before the tree with the tab in its name would be
  // created.
  GTEST_SKIP() << "Windows file names cannot hold a tab";
#endif
  rescatTempDir dir;
  dir.write("x/1.msb", "1");
  dir.write("tab\tdir/2.msb", "22");
  dir.write("y/3.msb", "333");
  const std::string r = dir.path.string();
  struct splitCase {
    std::string list;
    catalogRows rows;
  };
  // Runs of spaces, also at the start and the end, give no empty entries, and a list of spaces
  // alone is a successful run with 0 entries. The tab stays part of its entry's path.
  const splitCase cases[] = {
      {"   " + r + "/x/*     " + r + "/tab\tdir/*  " + r + "/y/*   ",
       {{1, r + "/x/1.msb"}, {2, r + "/tab\tdir/2.msb"}, {3, r + "/y/3.msb"}}},
      {r + "/y/* " + r + "/x/*", {{3, r + "/y/3.msb"}, {1, r + "/x/1.msb"}}},
      {"", {}},
      {"      ", {}},
  };
  for (const splitCase& c : cases) {
    SCOPED_TRACE(c.list);
    hostSeam seam;
    const rescatRunResult run = listInProcess(c.list, seam);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, listing(c.rows));
  }
}

TEST(WalkTest, PassesOverTheSkipListOnlyForExactNames) {
#ifdef _WIN32
  GTEST_SKIP() << "names that differ only in case are one file on Windows";
#endif
  rescatTempDir dir;
  const char* const skipped[] = {".kiv_path", "attic", "marigold", "qv", "vtxicus", "k4data"};
  // Each name exists once as a directory holding a file and once as a plain file, since the skip
  // list applies to both kinds.
  for (const char* name : skipped) {
    dir.write(std::string("s/") + name + "/f.msb", "x");
    dir.write(std::string("s/files/") + name, "x");
  }
  // These four come close to the skip list or look special but have to be listed: two differ in
  // case, one only begins with a skipped name, and one starts with a point. Their sizes 2 to 5
  // tell them apart in the listing.
  dir.write("s/Attic/f.msb", "12");
  dir.write("s/files/QV", "123");
  dir.write("s/qv.msb", "1234");
  dir.write("s/.hidden", "12345");
  const std::string s = dir.path.string() + "/s";

  hostSeam seam;
  const rescatRunResult run = listInProcess(s + "/*", seam);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, listing({{5, s + "/.hidden"},
                              {2, s + "/Attic/f.msb"},
                              {3, s + "/files/QV"},
                              {4, s + "/qv.msb"}}));
  // s, Attic and files: no descent into a skipped directory.
  EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 3);

  // An entry that names a skipped directory gives nothing either.
  hostSeam named;
  EXPECT_EQ(listInProcess(s + "/attic", named).out, listing({}));
}

TEST(WalkTest, AnUnopenableDirectoryPrintsItsRecordAndTheWalkGoesOn) {
  const dataTree tree;
  const std::string d = tree.root() + "/data";

  // A list entry: its lines, and the next entry is walked.
  hostSeam seam;
  planErrorTexts(seam);
  // Only the first open fails, so the second entry reaches the real directory. The record precedes
  // the listing in the output because the listing is printed after the whole walk.
  seam.faults_hostSeam.push_back(rescatFailing(hostCall::dirOpen, 1, openFailure("gone/*.msb")));
  rescatRunResult run = listInProcess("gone/*.msb " + d + "/*.msb", seam);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            openFailureLines("gone/*.msb") + listing({{1, d + "/a.msb"}, {2, d + "/b.msb"}}));

  // A descent: its lines where it was met, and the parent goes on.
  hostSeam descent;
  planErrorTexts(descent);
  // Open 1 is data itself and open 2 is the descent into sub, so the rows of sub are missing while
  // z.txt, which comes after it, is still listed.
  descent.faults_hostSeam.push_back(rescatFailing(hostCall::dirOpen, 2, openFailure("")));
  run = listInProcess(d + "/*", descent);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, openFailureLines("") +
                         listing({{1, d + "/a.msb"}, {2, d + "/b.msb"}, {5, d + "/z.txt"}}));
  // Two opens were asked for but only data was really opened; a failed open leaves nothing to
  // close.
  EXPECT_EQ(rescatCalls(descent, hostCall::dirClose), 1);
}

// The enumeration of r yields ".", "..", "a.msb", "b.msb" (a dangling link,
// whose status cannot be read, said), "c.msb"; hostDirRead call 4 is the one
// for b.msb.  A planned answer does not consume a name.
TEST(WalkTest, AnUnreadableNameIsSkippedAndEveryOtherReadFailureEndsTheEntry) {
#ifdef _WIN32
  GTEST_SKIP() << "no symbolic links with mingw-w64 std::filesystem";
#endif
  rescatTempDir dir;
  dir.write("r/a.msb", "1");
  // The target does not exist, so the name is enumerated but reading its status through the link
  // fails with ENOENT.
  fs::create_symlink("nowhere", dir.path / "r/b.msb");
  dir.write("r/c.msb", "333");
  dir.write("q/d.msb", "4444");
  const std::string r = dir.path.string() + "/r";
  const std::string q = dir.path.string() + "/q";
  const std::string list = r + "/* " + q + "/*";
  // The two possible outcomes: the walk either passes over b.msb and still finds c.msb, or gives
  // up the rest of r. In both, the next entry q is walked, which is why d.msb is in each.
  const catalogRows goesOn = {{1, r + "/a.msb"}, {3, r + "/c.msb"}, {4, q + "/d.msb"}};
  const catalogRows ends = {{1, r + "/a.msb"}, {4, q + "/d.msb"}};

  struct readCase {
    const char* name;
    std::optional<hostFault> fault;
    catalogRows rows;
    bool said;  // the failure's record is printed
  };
  // ENOENT (2) unless oserr says otherwise.
  auto readFault = [](std::int32_t code, const char* message, std::int64_t result,
                      std::uint32_t oserr = 2) {
    hostFault fault =
        rescatFailing(hostCall::dirRead, 4, hostSeamError(code, message, "stat", "b.msb", oserr));
    // The result is set apart from the error, since it is what tells a failed read (-1) from the
    // end of the directory (1). The early end carries code 0 and leaves no record.
    fault.result_hostFault = result;
    return fault;
  };
  // The error code decides whether the entry goes on: HOST_ERROR_STAT and HOST_ERROR_DANGLING lose
  // one name, HOST_ERROR_SYSTEM ends the entry. The message text has no part in it. Of the status
  // failures only HOST_ERROR_STAT with ENOENT, a file gone since it was enumerated, is passed over
  // in silence.
  const readCase cases[] = {
      // The dangling link's status: the name is there though its target is
      // not, so it is said like any unreadable name.
      {"the real host", std::nullopt, goesOn, true},
      {"a link to nothing", readFault(HOST_ERROR_DANGLING, "stat failed", -1), goesOn, true},
      {"a name that vanished", readFault(HOST_ERROR_STAT, "stat failed", -1), goesOn, false},
      {"a status that cannot be read", readFault(HOST_ERROR_STAT, "stat failed", -1, EACCES),
       goesOn, true},
      {"the same kind with another message", readFault(HOST_ERROR_STAT, "stat failed!", -1, EACCES),
       goesOn, true},
      {"another code", readFault(HOST_ERROR_SYSTEM, "stat failed", -1), ends, true},
      {"a read failure", readFault(HOST_ERROR_SYSTEM, "readdir failed", -1), ends, true},
      {"an early end", readFault(0, "", 1), ends, false},
  };
  for (const readCase& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam;
    // Without a fault the seam leaves every call to the real host, and the dangling link itself
    // causes the failure.
    if (c.fault) {
      seam.faults_hostSeam.push_back(*c.fault);
    }
    const rescatRunResult run = listInProcess(list, seam);
    EXPECT_EQ(run.status, 0);
    // A failure that loses a name is said with its record; the run goes on.
    const hostError real =
        hostSeamError(HOST_ERROR_DANGLING, "stat failed", "stat", (r + "/b.msb").c_str(), ENOENT);
    // A planned answer does not consume the name: when the enumeration goes
    // on, the real read of the dangling b.msb follows it, and is said too.
    const std::string record =
        (c.said && c.fault ? rescatRecordLines(c.fault->error_hostFault) : "") +
        (c.rows == goesOn ? rescatRecordLines(real) : "");
    // For "a link to nothing" two records are expected, the planned one with info b.msb and then
    // the real one with the full path; for "a name that vanished" only the real one; for "a read
    // failure" only the planned one, as b.msb is not reached again.
    EXPECT_EQ(run.out, record + listing(c.rows));
    EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 2);
    // Both directories are closed even where a read failure cut the enumeration of r short.
    EXPECT_EQ(rescatCalls(seam, hostCall::dirClose), 2);
  }
}

// The lookup and ZENTRA_HOME as the seam gives them: home "/zh".
void planTimeZones(hostSeam& seam, int pairs) {
  // With 0 as last argument this answers each getEnv call, however often the home is asked for.
  seam.faults_hostSeam.push_back(rescatGiving(hostCall::getEnv, 1, "/zh", 0));
  // Lookups are numbered from 1 and alternate small, large: pair 0 answers calls 1 and 2, pair 1
  // answers calls 3 and 4. One pair is needed for each time zone entry in the list.
  for (int i = 0; i < pairs; ++i) {
    seam.faults_hostSeam.push_back(
        rescatLocating(2 * i + 1, "/zh\\zencore\\zoneinfo\\tzsmall.dat", 1234));
    seam.faults_hostSeam.push_back(
        rescatLocating(2 * i + 2, "/zh\\zencore\\zoneinfo\\tzlarge.dat", 4000000000u));
  }
}

TEST(WalkTest, TheTimeZoneEntryStandsForTheTwoLocatedFiles) {
  hostSeam seam;
  planTimeZones(seam, 2);
  planErrorTexts(seam);
  // Every open fails, so the three entries that are enumerated show up as three records, while the
  // time zone entries have to succeed without opening a directory.
  seam.faults_hostSeam.push_back(rescatFailing(hostCall::dirOpen, 1, openFailure(""), 0));
  // Only the first two entries are special; the others are enumerated.
  const rescatRunResult run = listInProcess(
      "zencore\\zoneinfo\\*.dat zencore/zoneinfo Zencore/zoneinfo/*.dat zencore\\zoneinf "
      "../zencore/zoneinfo/*.dat",
      seam);
  EXPECT_EQ(run.status, 0);
  // The catalog names are the located paths without the home and the separator after it, with
  // backslashes also where the entry was spelled with a slash.
  const std::string small = "zencore\\zoneinfo\\tzsmall.dat";
  const std::string large = "zencore\\zoneinfo\\tzlarge.dat";
  EXPECT_EQ(
      run.out,
      openFailureLines("") + openFailureLines("") + openFailureLines("") +
          listing({{1234, small}, {4000000000u, large}, {1234, small}, {4000000000u, large}}));
  // Two entries with two lookups each make 4; the entry in other case, the shortened one and the
  // one behind ../ are the 3 opens. The size 4000000000 lies above the signed 32-bit range and has
  // to come out unchanged.
  EXPECT_EQ(rescatCalls(seam, hostCall::tzFileLocate), 4);
  EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 3);
}

TEST(WalkTest, TimeZoneFailuresEndTheRun) {
  struct tzCase {
    const char* name;
    std::vector<hostFault> faults;
    std::string out;
  };
  auto home = [](const char* value) { return rescatGiving(hostCall::getEnv, 1, value, 0); };
  auto located = [](int nth, const char* path) { return rescatLocating(nth, path, 10); };
  // The expected message names the small file, number 1, because each of these cases fails at the
  // first lookup.
  auto outside = [](const char* path) {
    return std::string("Error: The 1 timezone file ") + path +
           " does not lie in a directory below ZENTRA_HOME (/zh)\n";
  };
  // The path cases lie along the edge of the rule: after the home must come a separator, then a
  // directory, then a backslash and the file name. "/zhx\\zoneinfo\\tzsmall.dat" shares the
  // characters of "/zh" but goes on with x; "/zh/zoneinfo/tzsmall.dat" has no backslash that could
  // split off the name.
  const tzCase cases[] = {
      {"ZENTRA_HOME unset",
       {located(1, "/zh\\zencore\\zoneinfo\\tzsmall.dat"), rescatAnswering(hostCall::getEnv, 1, 0)},
       "Error: Cannot get ZENTRA_HOME\n"},
      {"ZENTRA_HOME too long",
       {located(1, "/zh\\zencore\\zoneinfo\\tzsmall.dat"),
        rescatAnswering(hostCall::getEnv, 1, -1)},
       "Error: Cannot get ZENTRA_HOME\n"},
      {"small file missing",
       {rescatAnswering(hostCall::tzFileLocate, 1, HOST_TZ_MISSING)},
       "Error: Cannot get path and size of the 1 timezone file\n"},
      {"large file missing",
       {home("/zh"), located(1, "/zh\\zencore\\zoneinfo\\tzsmall.dat"),
        rescatAnswering(hostCall::tzFileLocate, 2, HOST_TZ_NOT_FILE)},
       "Error: Cannot get path and size of the 2 timezone file\n"},
      {"another directory",
       {home("/zh"), located(1, "/other\\zencore\\zoneinfo\\tzsmall.dat")},
       outside("/other\\zencore\\zoneinfo\\tzsmall.dat")},
      {"a longer name",
       {home("/zh"), located(1, "/zhx\\zoneinfo\\tzsmall.dat")},
       outside("/zhx\\zoneinfo\\tzsmall.dat")},
      {"directly in the home",
       {home("/zh"), located(1, "/zh\\tzsmall.dat")},
       outside("/zh\\tzsmall.dat")},
      {"only a slash below the home",
       {home("/zh"), located(1, "/zh/zoneinfo/tzsmall.dat")},
       outside("/zh/zoneinfo/tzsmall.dat")},
      {"the home itself", {home("/zh"), located(1, "/zh")}, outside("/zh")},
      {"shorter than the home", {home("/zh"), located(1, "/z")}, outside("/z")},
  };
  for (const tzCase& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam;
    seam.faults_hostSeam = c.faults;
    const rescatRunResult run = listInProcess("zencore/zoneinfo", seam);
    // Unlike a directory that cannot be opened, a time zone file that cannot be named ends the run
    // with status 1, and the error stands alone without a listing.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(WalkTest, TimeZoneNamesAreThePathBelowTheHome) {
  struct nameCase {
    const char* home;
    const char* located;
    const char* directory;
    const char* baseName;
  };
  // One separator after the home is dropped, slash or backslash, and the rest is split at its last
  // backslash: "C:\\Zentra\\a\\b\\c\\my.dat" leaves "a\\b\\c\\my.dat", hence "a\\b\\c" and
  // "my.dat". A home that ends in a slash still has the backslash after it removed.
  const nameCase cases[] = {
      {"/zh", "/zh\\zencore\\zoneinfo\\tzsmall.dat", "zencore\\zoneinfo", "tzsmall.dat"},
      {"/zh", "/zh/zencore\\zoneinfo\\tzsmall.dat", "zencore\\zoneinfo", "tzsmall.dat"},
      {"/zh/", "/zh/\\zencore\\zoneinfo\\tzsmall.dat", "zencore\\zoneinfo", "tzsmall.dat"},
      {"C:\\Zentra", "C:\\Zentra\\a\\b\\c\\my.dat", "a\\b\\c", "my.dat"},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.located);
    hostSeam seam;
    seam.faults_hostSeam = {rescatGiving(hostCall::getEnv, 1, c.home, 0),
                            rescatLocating(1, c.located, 99)};
    char directory[255] = {};
    char baseName[255] = {};
    std::uint32_t size = 0;
    {
      // The seam is in force only inside this block, so the planned answers cover the lookup and
      // nothing after it.
      hostSeamScope scope(seam);
      rescatFailure failure;
      // The large file is asked for although most cases locate a tzsmall.dat: both names come from
      // the located path, not from the kind requested.
      EXPECT_TRUE(rescatTzFileName(HOST_TZ_LARGE, directory, baseName, &size, nullptr, &failure));
    }
    EXPECT_STREQ(directory, c.directory);
    EXPECT_STREQ(baseName, c.baseName);
    EXPECT_EQ(size, 99u);
  }
}

TEST(WalkTest, ZentraHomeIsNeededOnlyForTheTimeZoneEntry) {
  const dataTree tree;
  hostSeam seam;
  // The variable is planned as unset for every call, so a walk that asked for it would get no
  // home; the count of 0 below shows that it does not ask at all.
  seam.faults_hostSeam.push_back(rescatAnswering(hostCall::getEnv, 1, 0, 0));
  const rescatRunResult run = listInProcess(tree.root() + "/data/*.msb", seam);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, listing({{1, tree.root() + "/data/a.msb"}, {2, tree.root() + "/data/b.msb"}}));
  EXPECT_EQ(rescatCalls(seam, hostCall::getEnv), 0);
}

TEST(WalkTest, AnEntryLongerThanTheEntryBufferEndsTheRun) {
  // Two different letters make both ends of the shortened path visible: the message has to show
  // the first 96 bytes, all a, and the last 96, all b, with the full length 5000 + 4000 = 9000.
  std::string list = std::string(5000, 'a') + std::string(4000, 'b');
  auto catalog = std::make_unique<rescatCatalog>();
  hostSeam seam;
  // The walk is called directly here, without the command line in front of it, so the error can
  // only come from rescatWalkList.
  const rescatStepResult step = rescatRunStep(seam, [&] {
    rescatFailure failure;
    return rescatStepStatus(
        rescatWalkList(list.data(), nullptr, catalog.get(), rescatSink{}, &failure), failure);
  });
  EXPECT_EQ(step.status, 1);
  EXPECT_EQ(step.out, "Error: Path too long in the directory walk: " + std::string(96, 'a') +
                          "..." + std::string(96, 'b') + " (9000 bytes)\n");
  // The length is checked before anything is opened, so a path that was cut short cannot reach the
  // host.
  EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 0);
}

// --- The built program on real trees ---------------------------------------

TEST(WalkProgramTest, WalksWildcardsPlainDirectoriesAndNestedTrees) {
  rescatTempDir dir;
  dir.write("mesg/a.msb", "1");
  dir.write("mesg/b.msb", "22");
  dir.write("mesg/attic/old.msb", "333");
  dir.write("mesg/sub/c.msb", "4444");
  dir.write("mesg/sub/deeper/d.msb", "55555");
  dir.write("nls/x.nlb", "666666");
  dir.write("nls/readme.txt", "7777777");
  dir.write("top.msb", "88888888");
  // The entries mix both separators on purpose. A plain "mesg" holds none and its files are joined
  // with a backslash, while "./nls/" and "mesg/sub" keep their slashes.
  const rescatRunResult run = rescatRunBinary(
      {"-d", "mesg nls/*.nlb mesg\\*.msb *.msb ./nls/ mesg/sub", ".msb .nlb"}, dir.path);
  EXPECT_EQ(run.status, 0);
  // Two entries pass over mesg/attic; the note comes once.
  EXPECT_EQ(run.err,
            "rescat: note: mesg\\attic is passed over: rescat never embeds a file or directory "
            "named attic (its skip list)\n");
  // The wildcard entries do not go down into sub, whose name does not match *.msb; its files
  // appear only through the plain directories. A file reached by two entries is listed twice, as
  // a.msb is.
  EXPECT_EQ(run.out, listing({
                         {1, "mesg\\a.msb"},
                         {2, "mesg\\b.msb"},
                         {4, "mesg\\sub\\c.msb"},
                         {5, "mesg\\sub\\deeper\\d.msb"},
                         {6, "nls/x.nlb"},
                         {1, "mesg\\a.msb"},
                         {2, "mesg\\b.msb"},
                         {8, "top.msb"},
                         {7, "./nls/readme.txt"},
                         {6, "./nls/x.nlb"},
                         {4, "mesg/sub/c.msb"},
                         {5, "mesg/sub/deeper/d.msb"},
                     }));
}

TEST(WalkProgramTest, AMissingDirectoryPrintsItsLinesAndTheListingFollows) {
#ifdef _WIN32
  GTEST_SKIP() << "the record holds the system's own texts; HostWin32Dir checks them";
#endif
  rescatTempDir dir;
  dir.write("mesg/a.msb", "1");
  // This runs without the extensions argument, which -d does not require.
  const rescatRunResult run = rescatRunBinary({"-d", "nope/*.msb mesg/*.msb"}, dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "ZEN-27300: opendir failed, ENOENT\n"
            "ZEN-27301: No such file or directory\n"
            "ZEN-27302: opendir\n"
            "ZEN-27303: nope/*.msb\n" +
                listing({{1, "mesg/a.msb"}}));
}

TEST(WalkProgramTest, TheTimeZoneEntryListsTheFilesOfZentraHome) {
#ifdef _WIN32
  GTEST_SKIP() << "names that differ only in case are one file on Windows";
#endif
  rescatTempDir home;
  // The lengths 55, 71, 3 and 9 identify the files in the listing. custom.dat lies beside the two
  // time zone files to show that a time zone entry does not enumerate the directory, even when it
  // is written with *.dat.
  rescatProductHome(home.path, {{RESCAT_TZ_SMALL_FILE, std::string(55, 's')},
                                {RESCAT_TZ_LARGE_FILE, std::string(71, 'l')},
                                {"zencore/zoneinfo/custom.dat", std::string(3, 'c')},
                                {"Zencore/zoneinfo/other.dat", std::string(9, 'o')}});
  const std::vector<std::string> args = {
      "-d", "zencore/zoneinfo zencore\\zoneinfo\\*.dat Zencore/zoneinfo/*.dat", ".dat"};
  const std::string small = "zencore\\zoneinfo\\tzsmall.dat";
  const std::string large = "zencore\\zoneinfo\\tzlarge.dat";

  rescatRunResult run = rescatRunBinary(args, home.path, {{"ZENTRA_HOME", home.path.string()}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      listing(
          {{55, small}, {71, large}, {55, small}, {71, large}, {9, "Zencore/zoneinfo/other.dat"}}));

  // The small file is the one the lookup names, whatever the directory holds.
  run = rescatRunBinary({"-d", "zencore/zoneinfo"}, home.path,
                        {{"ZENTRA_HOME", home.path.string()}, {"ZEN_TZFILE", "custom.dat"}});
  EXPECT_EQ(run.status, 0);
  // ZEN_TZFILE replaces the small file only: custom.dat with its 3 bytes takes the first row, and
  // the large file stays in the second.
  EXPECT_EQ(run.out, listing({{3, "zencore\\zoneinfo\\custom.dat"}, {71, large}}));

  // Without ZENTRA_HOME the lookup searches beside the program, in vain.
  run = rescatRunBinary({"-d", "zencore/zoneinfo"}, home.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error: Cannot get path and size of the 1 timezone file\n");
}

TEST(WalkProgramTest, FollowsLinksSaysDanglingOnesAndStopsAtALoop) {
#ifdef _WIN32
  GTEST_SKIP() << "no symbolic links with mingw-w64 std::filesystem";
#endif
  rescatTempDir dir;
  dir.write("d/a.msb", "1");
  dir.write("other/o.msb", "22");
  fs::create_symlink("nowhere", dir.path / "d/broken.msb");
  // A link's target is read relative to the directory that holds the link, so ../other from d is
  // the directory other beside it.
  fs::create_symlink("../other", dir.path / "d/link");
  rescatRunResult run = rescatRunBinary({"-d", "d/*"}, dir.path);
  EXPECT_EQ(run.status, 0);
  // A link to nothing is left out with its record, as an unreadable name is.
  EXPECT_EQ(run.out,
            "ZEN-27300: stat failed, ENOENT\nZEN-27301: No such file or directory\n"
            "ZEN-27302: stat\nZEN-27303: d/broken.msb\n" +
                listing({{1, "d/a.msb"}, {2, "d/link/o.msb"}}));
  // The broken link has to go before the second run, or its record would stand in front of the
  // loop error.
  fs::remove(dir.path / "d/broken.msb");

  // The link leads back to d, so going down through d/self would enumerate d again without end.
  fs::create_symlink(".", dir.path / "d/self");
  run = rescatRunBinary({"-d", "d/*"}, dir.path);
  // A loop ends the whole run: a.msb was met before self, yet no listing is printed.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Error: Directory loop at d/self/*\n"
            "ZEN-27300: directory loop, ELOOP\n"
            "ZEN-27301: Too many levels of symbolic links\n"
            "ZEN-27302: opendir\n"
            "ZEN-27303: d/self/*\n");
}

TEST(WalkProgramTest, AcceptsExactly4096Files) {
  rescatTempDir dir;
  catalogRows rows;
  for (int i = 0; i < RESCAT_MAX_FILES; ++i) {
    char name[32];
    // The padding to four digits makes the order of the names that of the numbers, so rows can be
    // filled in the loop's order; unpadded, f10 would sort before f2.
    std::snprintf(name, sizeof name, "many/f%04d.msb", i);
    dir.write(name, "");
    rows.emplace_back(0, name);
  }
  rescatRunResult run = rescatRunBinary({"-d", "many/*.msb"}, dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, listing(rows));

  // The loop made f0000 to f4095, which is 4096 files, so this one is number 4097 and the first
  // beyond the limit.
  dir.write("many/f4096.msb", "");
  run = rescatRunBinary({"-d", "many/*.msb"}, dir.path);
  // One file too many is an error for the whole run; the first 4096 are not listed.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error: Number of files exceeds the maximum of 4096\n");
}

}  // namespace
