// The common mistakes, made with the built program on real trees: each one
// ends with a line on standard error that says what happened and what to
// do, while standard output carries exactly what it carries without the
// mistake (for -c: the source alone, or nothing).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/platform_texts.h"
#include "kit/product_home.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace {

// A product home with both time zone files and a few data files; the
// phases run in it.
struct homeTree {
  homeTree() {
    rescatProductHome(dir.path,
                      {{"mesg/a.msb", "aaaa"}, {"mesg/b.msb", "bb"}, {"nls/lang_en.nlb", "en"}});
  }
  std::string home() const { return dir.path.string(); }
  rescatRunResult run(const std::vector<std::string>& args,
                      std::vector<std::pair<std::string, std::string>> env = {}) const {
    env.emplace_back("ZENTRA_HOME", home());
    return rescatRunBinary(args, dir.path, env);
  }
  rescatTempDir dir;
};

// The mistakes of the directory list leave the output as it is without
// them, and say so on standard error.
TEST(HintsTest, AListThatMissesSaysSoAndTheOutputStaysWhatItWas) {
  const homeTree tree;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> same;  // the run whose standard output it must equal
    std::string err;
  } cases[] = {
      {"-c with a directory that does not exist",
       {"-c", "mesgs/*.msb mesg/*.msb zencore/zoneinfo"},
       {"-c", "mesg/*.msb zencore/zoneinfo"},
       "ZEN-27300: opendir failed, "},
      {"-d with a wildcard that matches nothing",
       {"-d", "mesg/*.mbs nls/*.nlb"},
       {"-d", "nls/*.nlb"},
       "rescat: warning: mesg/*.mbs catalogs no file\n"},
      {"-c with a wildcard that matches nothing",
       {"-c", "mesg/*.mbs nls/*.nlb"},
       {"-c", "nls/*.nlb"},
       "rescat: warning: mesg/*.mbs catalogs no file\n"},
      {"-d with lists the shell split",
       {"-d", "mesg/a.msb", "mesg/b.msb", "nls/lang_en.nlb"},
       {"-d", "mesg/a.msb"},
       "rescat: warning: 1 argument after \"mesg/b.msb\" is ignored; quote each list as one "
       "argument\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatRunResult run = tree.run(c.args);
    const rescatRunResult same = tree.run(c.same);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(run.out, same.out);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  }
}

// Unquoted lists for -c: the shell's words after the list become the
// extension list and the prefix; the prefix is refused, the rest warned of.
TEST(HintsTest, UnquotedListsForTheCreatePhaseReachNoSource) {
  const homeTree tree;
  const rescatRunResult run =
      tree.run({"-c", "mesg/a.msb", "mesg/b.msb", "nls/lang_en.nlb", "zencore/zoneinfo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "rescat: warning: 1 argument after \"nls/lang_en.nlb\" is ignored; quote each list as "
            "one argument\n"
            "Error: The symbol prefix \"nls/lang_en.nlb\" is not a C identifier\n");
}

// A time zone file that cannot be had: the path that was tried and where
// it came from.
// ZENTRA_HOME set to the empty text is no home, and the hint says it is set
// but empty, not that it is unset.
TEST(HintsTest, AnEmptyZentraHomeIsSaidToBeEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << "the test's Windows runner takes an empty value for removing the variable";
#endif
  const rescatTempDir dir;
  for (const char* mode : {"-d", "-c"}) {
    SCOPED_TRACE(mode);
    const rescatRunResult run =
        rescatRunBinary({mode, "zencore/zoneinfo"}, dir.path, {{"ZENTRA_HOME", ""}});
    EXPECT_EQ(run.status, 1);
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("ZENTRA_HOME is set but empty"), std::string::npos) << said;
    EXPECT_EQ(said.find("unset"), std::string::npos) << said;
  }
}

// -v and -t print what they always did on standard output, status 255, and
// on standard error say what they need: the path tried, and the variables.
TEST(HintsTest, TheReportSaysWhatItNeedsWhenATimeZoneFileIsMissing) {
  const rescatTempDir empty;
  for (const char* mode : {"-v", "-t"}) {
    SCOPED_TRACE(mode);
    const rescatRunResult run =
        rescatRunBinary({mode}, empty.path, {{"ZENTRA_HOME", empty.path.string()}});
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(
        run.out.ends_with("Error: Cannot get path of the small timezone file: 5\n"
                          "Make sure to specify a fully qualified and valid Zentra time "
                          "zone file.\n"))
        << run.out;
    EXPECT_EQ(run.err,
              "rescat: hint: the small time zone file " +
                  rescatSystemPath(empty.path.string() + "\\zencore\\zoneinfo\\tzsmall.dat") +
                  " does not exist (ZENTRA_HOME=" + empty.path.string() +
                  ")\nrescat: hint: the report shows the two time zone files that the client "
                  "library uses, so both must be found: set ZENTRA_HOME to the product home "
                  "(which holds zencore/zoneinfo/tzsmall.dat and tzlarge.dat), or ZEN_TZFILE to "
                  "a time zone file there\n");
  }
}

TEST(HintsTest, ATimeZoneFileThatCannotBeFoundNamesThePathAndTheVariable) {
  const homeTree tree;
  const rescatTempDir empty;
  const std::string small = rescatSystemPath("\\zencore\\zoneinfo\\tzsmall.dat");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string hints;
  } cases[] = {
      {"ZENTRA_HOME without the files",
       {"-d", "zencore/zoneinfo"},
       {{"ZENTRA_HOME", empty.path.string()}},
       "rescat: hint: the small time zone file " + empty.path.string() + small +
           " does not exist (ZENTRA_HOME=" + empty.path.string() +
           ")\nrescat: hint: the directory list's entry zencore/zoneinfo stands for the two time "
           "zone files\n"},
      {"ZEN_TZFILE names no file",
       {"-d", "zencore/zoneinfo"},
       {{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", "nope.dat"}},
       "rescat: hint: the small time zone file " +
           rescatSystemPath(tree.home() + "\\zencore\\zoneinfo\\nope.dat") +
           " does not exist (ZENTRA_HOME=" + tree.home() +
           ", ZEN_TZFILE=nope.dat)\nrescat: hint: the directory list's entry zencore/zoneinfo "
           "stands for the two time zone files\n"},
      {"ZEN_TZFILE is no plain name",
       {"-d", "zencore/zoneinfo"},
       {{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", "../x.dat"}},
       "rescat: hint: ZEN_TZFILE must be a plain file name in zencore/zoneinfo (ZENTRA_HOME=" +
           tree.home() +
           ", ZEN_TZFILE=../x.dat)\nrescat: hint: the directory list's entry zencore/zoneinfo "
           "stands for the two time zone files\n"},
      {"-c without a time zone entry",
       {"-c", "mesg/*.msb"},
       {{"ZENTRA_HOME", empty.path.string()}},
       "rescat: hint: the small time zone file " + empty.path.string() + small +
           " does not exist (ZENTRA_HOME=" + empty.path.string() +
           ")\nrescat: hint: the generated source names both time zone files whatever the "
           "directory list holds, so they must exist\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatRunResult run = rescatRunBinary(c.args, tree.dir.path, c.env);
    EXPECT_EQ(run.status, 1);
    const std::string message = "Error: Cannot get path and size of the 1 timezone file\n";
    if (c.args.front() == "-c") {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, message + c.hints);
    } else {
      EXPECT_EQ(run.out, message);
      EXPECT_EQ(run.err, c.hints);
    }
  }
}

// The time zone entry's paths are relative to ZENTRA_HOME: run anywhere
// else, the build phases cannot open them, and say why.
TEST(HintsTest, TheTimeZoneEntryOutsideZentraHomeNamesBothDirectories) {
  const homeTree tree;
  const rescatTempDir elsewhere;
  const rescatRunResult run =
      rescatRunBinary({"-c", "zencore/zoneinfo"}, elsewhere.path, {{"ZENTRA_HOME", tree.home()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("Error: Cannot open file zencore\\zoneinfo\\tzsmall.dat\n"))
      << run.err;
  EXPECT_NE(run.err.find("rescat: hint: " + rescatSystemPath("zencore\\zoneinfo\\tzsmall.dat") +
                         " lies below ZENTRA_HOME (" + tree.home() +
                         "), but the build phases open it from the working " + "directory (" +
                         elsewhere.path.string() + ")"),
            std::string::npos)
      << run.err;
}

}  // namespace
