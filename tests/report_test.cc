// The version and time zone report, -v and -t: in-process with every host
// answer planned, and the built program on a real product home.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "host/host_tz.h"
#include "host/host_version.h"
#include "kit/faults.h"
#include "kit/platform_texts.h"
#include "kit/product_home.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace {

// What the host answers during one planned report.
struct reportHost {
  // Anything but 0 ends the report at once, with this number in the message and its low byte as
  // the exit status.
  int vfsInit = 0;
  // The one text the report cannot do without: with nullopt it stops with a message of its own. It
  // brings its own line end, while the report adds one after the version string and the licence.
  std::optional<std::string> banner = "Test host services 7.6\n";
  std::optional<std::string> version = "7.6.5.4.3";
  // Each is printed as given, so a text without a line end runs into whatever is printed next.
  std::vector<std::string> lines = {"Operating system: Testix\n", "Machine: toy\n"};
  bool roamer = false;
  std::optional<std::string> tzfile;  // ZEN_TZFILE: none when unset
  // Backslashes separate the directories, so the base name printed by -t is what follows the last
  // of them.
  std::optional<std::string> small = "C:\\zt\\zencore\\zoneinfo\\tzsmall.dat";  // none: not located
  // Used only while small is unset; lookupFault ignores the number when there is a path.
  int smallFailure = HOST_TZ_MISSING;
  std::optional<std::string> large = "C:\\zt\\zencore\\zoneinfo\\tzlarge.dat";
  // Differs from smallFailure, so an error line with the wrong lookup's number would show: 6 here
  // against 5 for the small file.
  int largeFailure = HOST_TZ_NOT_FILE;
  std::optional<std::string> licence = "Test licence.";
};

// A located file (its path as text) or the lookup's failure number.
hostFault lookupFault(const std::optional<std::string>& path, int failure, int nth) {
  // nth is the place of the lookup among all tzFileLocate calls of one run, counted from 1: the
  // small file is the first, the large one the second.
  return path ? rescatGiving(hostCall::tzFileLocate, nth, path)
              : rescatAnswering(hostCall::tzFileLocate, nth, failure);
}

// Plans every host answer the report asks for, so nothing reaches the system.
hostSeam plannedSeam(const reportHost& host) {
  // The entries are told apart by call and ordinal, so their order here does not matter as long as
  // no pair occurs twice. Where a test wants another answer for a pair planned here, it inserts
  // its own entry at the front, and the earlier entry is the one that counts.
  hostSeam seam;
  auto& faults = seam.faults_hostSeam;
  faults.push_back(rescatAnswering(hostCall::vfsInit, 1, host.vfsInit));
  faults.push_back(rescatGiving(hostCall::versionBanner, 1, host.banner));
  faults.push_back(rescatGiving(hostCall::versionString, 1, host.version));
  // Ordinals start at 1 and the index at 0: the two default lines answer calls 1 and 2, and the
  // end planned below answers call 3.
  for (std::size_t i = 0; i < host.lines.size(); ++i) {
    faults.push_back(rescatGiving(hostCall::sysInfoLine, static_cast<int>(i) + 1, host.lines[i]));
  }
  // The answer 0 after the last line is what ends the report's loop over the system lines. With no
  // lines at all it is planned as call 1.
  faults.push_back(
      rescatAnswering(hostCall::sysInfoLine, static_cast<int>(host.lines.size()) + 1, 0, 0));
  faults.push_back(rescatAnswering(hostCall::vfsMode, 1, host.roamer ? 1 : 0));
  // An unset variable is planned as the answer 0; an empty string in tzfile is a different plan, a
  // text of length 0, though the report prints no line for either.
  faults.push_back(host.tzfile ? rescatGiving(hostCall::getEnv, 1, host.tzfile)
                               : rescatAnswering(hostCall::getEnv, 1, 0));
  // The ordinals rely on the report asking for the small file first. When that lookup fails, the
  // second entry stays unused.
  faults.push_back(lookupFault(host.small, host.smallFailure, 1));
  faults.push_back(lookupFault(host.large, host.largeFailure, 2));
  faults.push_back(rescatGiving(hostCall::licenceText, 1, host.licence));
  return seam;
}

// The report's beginning for the default host, up to the underline.
const std::string headText =
    "Test host services 7.6\n"
    "7.6.5.4.3\n"
    "Operating system: Testix\n"
    "Machine: toy\n"
    "\n\n"
    "TIMEZONE INFORMATION\n"
    "--------------------\n";
// The second line end is the blank line between the mode and whatever follows it: the ZEN_TZFILE
// line, a file line or an error.
const std::string homeLine = "Operating in ZENTRA_HOME environment.\n\n";
const std::string roamerLine = "Operating in Roamer mode.\n\n";
// The file lines as -v prints them for the default paths; -t prints only the base names, so tests
// of that mode write their own text.
const std::string smallFull = "Small timezone file = C:\\zt\\zencore\\zoneinfo\\tzsmall.dat\n";
const std::string largeFull = "Large timezone file = C:\\zt\\zencore\\zoneinfo\\tzlarge.dat\n";
// The hints follow only a failed lookup of the small file, and the mode alone picks between them,
// not the failure number.
const std::string homeHint =
    "Make sure to specify a fully qualified and valid Zentra time zone file.\n";
const std::string roamerHint =
    "Make sure to place the file in directory zencore/zoneinfo directory in roamer location.\n";

// The expected text is spelled out instead of built from the constants above, so it also shows
// what headText, homeLine and the file lines must add up to for a host with its default answers.
TEST(Report, FullPathsReportEverything) {
  hostSeam seam = plannedSeam({});
  const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
  EXPECT_EQ(run.out,
            "Test host services 7.6\n"
            "7.6.5.4.3\n"
            "Operating system: Testix\n"
            "Machine: toy\n"
            "\n\n"
            "TIMEZONE INFORMATION\n"
            "--------------------\n"
            "Operating in ZENTRA_HOME environment.\n"
            "\n"
            "Small timezone file = C:\\zt\\zencore\\zoneinfo\\tzsmall.dat\n"
            "Large timezone file = C:\\zt\\zencore\\zoneinfo\\tzlarge.dat\n"
            "\n"
            "Test licence.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // The layer starts before anything else is asked, once.
  ASSERT_FALSE(seam.log_hostSeam.empty());
  EXPECT_EQ(seam.log_hostSeam.front(), hostCall::vfsInit);
  EXPECT_EQ(rescatCalls(seam, hostCall::vfsInit), 1);
}

TEST(Report, BaseNamesDifferOnlyInTheFileLines) {
  hostSeam seam = plannedSeam({});
  const rescatRunResult run = rescatRunInProcess({"rescat", "-t"}, seam);
  EXPECT_EQ(run.out, headText + homeLine +
                         "Small timezone file = tzsmall.dat\n"
                         "Large timezone file = tzlarge.dat\n"
                         "\n"
                         "Test licence.\n");
  EXPECT_EQ(run.status, 0);

  // Roamer mode, ZEN_TZFILE and paths with either separator change nothing
  // but the two file lines between the forms.
  reportHost other;
  other.roamer = true;
  other.tzfile = "mine.dat";
  // Both separators occur in one path, and the last of either kind counts: cutting at slashes
  // alone would leave zencore\zoneinfo\mine.dat instead of mine.dat.
  other.small = "/opt/prog/zencore\\zoneinfo\\mine.dat";
  // Only the directories are cut off: the dot inside the name does not shorten tz.v2.dat.
  other.large = "/opt/prog/zencore/zoneinfo/tz.v2.dat";
  // Each run gets a seam of its own, since the plan numbers the calls of one run from 1 and the
  // log is kept in the seam.
  hostSeam fullSeam = plannedSeam(other);
  hostSeam baseSeam = plannedSeam(other);
  const rescatRunResult full = rescatRunInProcess({"rescat", "-v"}, fullSeam);
  const rescatRunResult base = rescatRunInProcess({"rescat", "-t"}, baseSeam);
  const std::string common = headText + roamerLine +
                             "Time zone file mine.dat set in ZEN_TZFILE environment variable will "
                             "be used.\n";
  EXPECT_EQ(full.out, common +
                          "Small timezone file = /opt/prog/zencore\\zoneinfo\\mine.dat\n"
                          "Large timezone file = /opt/prog/zencore/zoneinfo/tz.v2.dat\n"
                          "\nTest licence.\n");
  EXPECT_EQ(base.out, common +
                          "Small timezone file = mine.dat\n"
                          "Large timezone file = tz.v2.dat\n"
                          "\nTest licence.\n");
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(base.status, 0);
}

// The version string, the system lines and the licence are optional: without them the report goes
// on and still ends with status 0, unlike a missing banner.
TEST(Report, MissingTextsDropOnlyTheirLines) {
  struct missingCase {
    const char* name;
    bool version, lines, licence;  // which of them the host gives
    std::string expected;
  };
  // The blank line before the licence belongs to the tail, because it is printed even when there
  // is no licence to follow it.
  const std::string tail = smallFull + largeFull + "\n";
  // The two leading line ends come from the heading and not from the system lines, so they stay
  // when those are gone and the heading directly follows the version string or the banner.
  const std::string heading = "\n\nTIMEZONE INFORMATION\n--------------------\n";
  const std::vector<missingCase> cases = {
      {"no version string", false, true, true,
       "Test host services 7.6\nOperating system: Testix\nMachine: toy\n" + heading + homeLine +
           tail + "Test licence.\n"},
      {"no system lines", true, false, true,
       "Test host services 7.6\n7.6.5.4.3\n" + heading + homeLine + tail + "Test licence.\n"},
      {"no licence", true, true, false, headText + homeLine + tail},
      {"none of them", false, false, false, "Test host services 7.6\n" + heading + homeLine + tail},
  };
  for (const missingCase& c : cases) {
    SCOPED_TRACE(c.name);
    reportHost host;
    if (!c.version) {
      host.version.reset();
    }
    if (!c.lines) {
      host.lines.clear();
    }
    if (!c.licence) {
      host.licence.reset();
    }
    hostSeam seam = plannedSeam(host);
    const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.status, 0);
  }
}

// The banner is asked for before any other text, so without it nothing has been printed yet and
// the message stands alone, the same for both modes.
TEST(Report, NoBannerWritesOnlyTheDirectMessage) {
  reportHost host;
  host.banner.reset();
  for (const char* mode : {"-v", "-t"}) {
    SCOPED_TRACE(mode);
    hostSeam seam = plannedSeam(host);
    const rescatRunResult run = rescatRunInProcess({"rescat", mode}, seam);
    EXPECT_EQ(run.out, "Version information cannot be obtained.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 255);
    // These calls all have answers planned, so a count of 0 shows that the report stopped and not
    // that the host had nothing to give.
    EXPECT_EQ(rescatCalls(seam, hostCall::versionString), 0);
    EXPECT_EQ(rescatCalls(seam, hostCall::sysInfoLine), 0);
    EXPECT_EQ(rescatCalls(seam, hostCall::tzFileLocate), 0);
  }
}

// The message gives the number in full, while the exit status keeps only its low byte: -3 is
// printed as -3 but gives 253, and 9 and 42 come out the same in both places.
TEST(Report, FailingLayerStartGivesItsNumber) {
  for (const int failure : {9, 42, -3}) {
    SCOPED_TRACE(failure);
    reportHost host;
    host.vfsInit = failure;
    hostSeam seam = plannedSeam(host);
    const rescatRunResult run = rescatRunInProcess({"rescat", "-t"}, seam);
    EXPECT_EQ(run.out, "Error: Could not initialize KPF: " + std::to_string(failure) + "\n");
    EXPECT_EQ(run.status, failure & 0xFF);
    // The whole log is compared, so not even the banner may be asked for after the failed start.
    EXPECT_EQ(seam.log_hostSeam, std::vector<hostCall>{hostCall::vfsInit});
  }
}

TEST(Report, SystemLinesLeftOutByEitherKeyword) {
  reportHost host;
  // A line is compared with the keywords ZENTRA_HOME and Node Name without regard to case, over
  // the shorter of the two lengths. So Node is dropped after four equal characters, while Nodes: 4
  // is kept because its fifth is an s where the keyword has a space.
  host.lines = {
      "ZENTRA_HOME = /opt/zt\n",  // left out
      "Kept: first\n",
      "zentra_home\n",        // left out: case does not matter
      "Node Name: build7\n",  // left out
      "nODE nAME\n",          // left out
      "Node",                 // left out: shorter than the keyword, agrees with its start
      "ZenTra",               // left out, likewise
      "Nodes: 4\n",           // kept: differs within the keyword
      "ZENTRA_HOMES=x\n",     // left out: the keyword is its start
      "Zentra\n",             // kept: the line end differs from the keyword's '_'
      "x",                    // kept: no line end of the tool's
      "\n",
  };
  hostSeam seam = plannedSeam(host);
  const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
  EXPECT_EQ(run.out,
            "Test host services 7.6\n7.6.5.4.3\n"
            "Kept: first\nNodes: 4\nZentra\nx\n"
            "\n\nTIMEZONE INFORMATION\n--------------------\n" +
                homeLine + smallFull + largeFull + "\nTest licence.\n");
  // A line left out must not end the loop: the 12 lines here take 13 calls, the last one giving
  // the end.
  EXPECT_EQ(rescatCalls(seam, hostCall::sysInfoLine), static_cast<int>(host.lines.size()) + 1);
}

// The report ends each line itself, at the length the host gives and at
// most 254 bytes in: the host fills the 254 bytes it is given without a
// terminator when the line does not fit.
TEST(Report, SystemLinesEndAtTheirLengthAndAt254Bytes) {
  reportHost host;
  // 252 letters and the line end make 253 bytes, one below the limit, so this line comes out whole
  // with its own line end.
  const std::string whole253 = std::string(252, 'a') + "\n";
  // The b line fills the 254 bytes exactly. The c line has 300 with its line end and is cut to
  // 254, which loses that line end, so the next text follows on the same line. The last entry only
  // holds the place of call 4, so that the end is planned as call 5.
  host.lines = {whole253, std::string(254, 'b'), std::string(299, 'c') + "\n", "unused"};
  hostSeam seam = plannedSeam(host);
  // Placed in front, this answer wins over the planned "unused" for call 4. Its length of 3 is
  // less than its text, so only "end" may be printed.
  seam.faults_hostSeam.insert(seam.faults_hostSeam.begin(),
                              rescatGivingAs(hostCall::sysInfoLine, 4, "end of the line\n", 3));
  const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
  EXPECT_EQ(run.out, "Test host services 7.6\n7.6.5.4.3\n" + whole253 + std::string(254, 'b') +
                         std::string(254, 'c') + "end" +
                         "\n\nTIMEZONE INFORMATION\n--------------------\n" + homeLine + smallFull +
                         largeFull + "\nTest licence.\n");
}

// With both files located, roamer mode changes the mode line and nothing else.
TEST(Report, RoamerModeLine) {
  reportHost host;
  host.roamer = true;
  hostSeam seam = plannedSeam(host);
  const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
  EXPECT_EQ(run.out, headText + roamerLine + smallFull + largeFull + "\nTest licence.\n");
  EXPECT_EQ(run.status, 0);
}

TEST(Report, ZenTzFileLineOnlyWhenSetAndNotEmpty) {
  const std::string used =
      "Time zone file my_tz.dat set in ZEN_TZFILE environment variable will be used.\n";
  struct tzfileCase {
    const char* name;
    // A whole planned answer and not a text as in reportHost, because the cases need a failing
    // answer and a length shorter than the text as well.
    hostFault env;
    std::string expected;
  };
  // An empty value counts as no value. The unset case answers -1 where plannedSeam answers 0, and
  // both must print no line.
  const std::vector<tzfileCase> cases = {
      {"set", rescatGiving(hostCall::getEnv, 1, "my_tz.dat"), used},
      {"empty", rescatGiving(hostCall::getEnv, 1, ""), ""},
      {"unset", rescatAnswering(hostCall::getEnv, 1, -1), ""},
      // Printed by the length the host gives, not up to a terminator.
      {"by length", rescatGivingAs(hostCall::getEnv, 1, "my_tz.dat", 5),
       "Time zone file my_tz set in ZEN_TZFILE environment variable will be used.\n"},
  };
  for (const tzfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam = plannedSeam({});
    // plannedSeam has already planned the first getEnv as unset, so the case's answer has to come
    // before that entry to be used.
    seam.faults_hostSeam.insert(seam.faults_hostSeam.begin(), c.env);
    const rescatRunResult run = rescatRunInProcess({"rescat", "-v"}, seam);
    EXPECT_EQ(run.out,
              headText + homeLine + c.expected + smallFull + largeFull + "\nTest licence.\n");
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Report, SmallFileNotLocated) {
  struct smallCase {
    const char* name;
    bool roamer;
    std::optional<std::string> tzfile;
    // Reaches the output only when ZEN_TZFILE is unset or empty; otherwise the error names the
    // file instead of the number.
    int failure;
    std::string expected;  // after the mode line
  };
  // The texts 5, 2 and 6 fix the values of HOST_TZ_MISSING, HOST_TZ_NO_HOME and HOST_TZ_NOT_FILE
  // as users see them, so renumbering these constants changes the program's output.
  const std::vector<smallCase> cases = {
      {"home", false, std::nullopt, HOST_TZ_MISSING,
       "Error: Cannot get path of the small timezone file: 5\n" + homeHint},
      {"roamer", true, std::nullopt, HOST_TZ_NO_HOME,
       "Error: Cannot get path of the small timezone file: 2\n" + roamerHint},
      {"empty ZEN_TZFILE", false, "", HOST_TZ_NOT_FILE,
       "Error: Cannot get path of the small timezone file: 6\n" + homeHint},
      {"invalid ZEN_TZFILE", false, "../tz.dat", HOST_TZ_BAD_NAME,
       "Time zone file ../tz.dat set in ZEN_TZFILE environment variable will be used.\n"
       "Error: Time zone file ../tz.dat is invalid\n" +
           homeHint},
      {"invalid ZEN_TZFILE, roamer", true, "gone.dat", HOST_TZ_MISSING,
       "Time zone file gone.dat set in ZEN_TZFILE environment variable will be used.\n"
       "Error: Time zone file gone.dat is invalid\n" +
           roamerHint},
  };
  for (const smallCase& c : cases) {
    for (const char* mode : {"-v", "-t"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      reportHost host;
      host.roamer = c.roamer;
      host.tzfile = c.tzfile;
      host.small.reset();
      host.smallFailure = c.failure;
      hostSeam seam = plannedSeam(host);
      const rescatRunResult run = rescatRunInProcess({"rescat", mode}, seam);
      // The comparison is with the whole output, so the hint must be the last thing printed: no
      // file line, blank line or licence after it.
      EXPECT_EQ(run.out, headText + (c.roamer ? roamerLine : homeLine) + c.expected);
      EXPECT_EQ(run.status, 255);
      // The large file could be located in this plan, but a failed small lookup must end the
      // report before it is asked for.
      EXPECT_EQ(rescatCalls(seam, hostCall::tzFileLocate), 1);
      EXPECT_EQ(rescatCalls(seam, hostCall::licenceText), 0);
    }
  }
}

// By now the small file's line is out and stays. The error gives the number even though ZEN_TZFILE
// is set, where a failed small lookup would name the file.
TEST(Report, LargeFileNotLocatedPrintsNoHint) {
  for (const bool roamer : {false, true}) {
    SCOPED_TRACE(roamer);
    reportHost host;
    host.roamer = roamer;
    host.tzfile = "my.dat";
    host.large.reset();
    hostSeam fullSeam = plannedSeam(host);
    hostSeam baseSeam = plannedSeam(host);
    const rescatRunResult full = rescatRunInProcess({"rescat", "-v"}, fullSeam);
    const rescatRunResult base = rescatRunInProcess({"rescat", "-t"}, baseSeam);
    const std::string start =
        headText + (roamer ? roamerLine : homeLine) +
        "Time zone file my.dat set in ZEN_TZFILE environment variable will be used.\n";
    const std::string error = "Error: Cannot get path of the large timezone file: 6\n";
    EXPECT_EQ(full.out, start + smallFull + error);
    EXPECT_EQ(base.out, start + "Small timezone file = tzsmall.dat\n" + error);
    EXPECT_EQ(full.status, 255);
    EXPECT_EQ(base.status, 255);
    EXPECT_EQ(rescatCalls(fullSeam, hostCall::licenceText), 0);
  }
}

// --- The built program on the real host ------------------------------------

TEST(ReportProgram, ProductHomeReportsBothFiles) {
  rescatTempDir home;
  // Only the large file is added by hand; the small one has to come with the product home itself,
  // since the report below locates both.
  rescatProductHome(home.path, {{RESCAT_TZ_LARGE_FILE, "large file"}});
  const std::string value = home.path.string();
  const std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", value}};

  const rescatRunResult full = rescatRunBinary({"-v"}, home.path, env);
  const rescatRunResult base = rescatRunBinary({"-t"}, home.path, env);
  const std::string start = rescatReportHead() + homeLine;
  const std::string end = std::string("\n") + hostLicenceText() + "\n";
  // The value of ZENTRA_HOME is printed as it was given, and the part below it with backslashes,
  // so one line holds both separators.
  EXPECT_EQ(full.out, start + "Small timezone file = " + value +
                          "\\zencore\\zoneinfo\\tzsmall.dat\n" + "Large timezone file = " + value +
                          "\\zencore\\zoneinfo\\tzlarge.dat\n" + end);
  EXPECT_EQ(base.out,
            start + "Small timezone file = tzsmall.dat\nLarge timezone file = tzlarge.dat\n" + end);
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(base.status, 0);
  EXPECT_EQ(full.err, "");
}

TEST(ReportProgram, MissingSmallFileFailsWithHint) {
  rescatTempDir home;
  // The large file is there, so the failure below can only come from the small one, and having the
  // large one does not make up for it.
  home.write("zencore/zoneinfo/tzlarge.dat", "large file");
  const std::string value = home.path.string();

  const rescatRunResult run = rescatRunBinary({"-v"}, home.path, {{"ZENTRA_HOME", value}});
  EXPECT_EQ(run.out, rescatReportHead() + homeLine +
                         "Error: Cannot get path of the small timezone file: " +
                         std::to_string(HOST_TZ_MISSING) + "\n" + homeHint);
  EXPECT_EQ(run.status, 255);

  // Now ZEN_TZFILE names a file that this home does not have, so the same failure is reported by
  // name, without the number.
  const rescatRunResult named =
      rescatRunBinary({"-t"}, home.path, {{"ZENTRA_HOME", value}, {"ZEN_TZFILE", "mine.dat"}});
  EXPECT_EQ(named.out, rescatReportHead() + homeLine +
                           "Time zone file mine.dat set in ZEN_TZFILE environment variable will be "
                           "used.\n"
                           "Error: Time zone file mine.dat is invalid\n" +
                           homeHint);
  EXPECT_EQ(named.status, 255);
}

// Without a product home the files are looked for beside the program, where
// the build tree has none.
TEST(ReportProgram, RoamerModeLooksBesideTheProgram) {
  // A zencore directory beside the program could supply the files and turn the expected failure
  // into a success, so the test checks this condition first.
  ASSERT_FALSE(std::filesystem::exists(rescatBinary().parent_path() / "zencore"));
  rescatTempDir work;
  // An empty ZENTRA_HOME counts as no product home and selects roamer mode.
  const rescatRunResult run = rescatRunBinary({"-t"}, work.path, {{"ZENTRA_HOME", ""}});
  EXPECT_EQ(run.out, rescatReportHead() + roamerLine +
                         "Error: Cannot get path of the small timezone file: " +
                         std::to_string(HOST_TZ_MISSING) + "\n" + roamerHint);
  EXPECT_EQ(run.status, 255);
}

}  // namespace
