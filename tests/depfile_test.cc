// The depfile of the create phase: the Make names, the target's default, the
// rule's text, what the built program writes, that a failed run leaves no new
// depfile, and that the generated source is the same with and without one.
#include "image/depfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_seam.h"
#include "host/host_tree.h"
#include "kit/faults.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/golden.h"

namespace {

#ifdef _WIN32
constexpr bool RESCAT_WINDOWS_PATHS = true;
#else
constexpr bool RESCAT_WINDOWS_PATHS = false;
#endif

// The golden source of create_test.cc: two files of 100 and 13 bytes.
const std::string GOLDEN = "create_two_files.c";

TEST(DepfileTest, NamesAreSpelledForMake) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"mesg/app.msb", "mesg/app.msb"},
      {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat"},
      {"a b.msb", "a\\ b.msb"},
      {"two  spaces", "two\\ \\ spaces"},
      {"hash#.msb", "hash\\#.msb"},
      {"cost$1.msb", "cost$$1.msb"},
      {"$$", "$$$$"},
      {"a:b.msb", "a\\:b.msb"},
      {"C:\\zentra\\tz.dat", "C:/zentra/tz.dat"},
      {"c:/x:y", "c:/x\\:y"},
      {"C:", "C\\:"},
      {"dir\\ name", "dir/\\ name"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rescatMakeName(c.path), c.name);
  }
}

TEST(DepfileTest, TheValueNamesTheFileAndTheTarget) {
  const struct {
    const char* value;
    bool names;
    const char* file;
    const char* target;
  } cases[] = {
      {"build/vtxei.c.d", true, "build/vtxei.c.d", "build/vtxei.c"},
      {"vtxei.d", true, "vtxei.d", "vtxei"},
      {"deps", true, "deps", "deps"},
      {".d", true, ".d", ".d"},
      {"x.d.tmp", true, "x.d.tmp", "x.d.tmp"},
      {"out.d gen/vtxei.c", true, "out.d", "gen/vtxei.c"},
      {"out.d a b", true, "out.d", "a b"},
      {"out.d ", true, "out.d", "out"},
      {"", false, "", ""},
      {" target", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    rescatDepfile depfile;
    ASSERT_EQ(rescatParseDepfile(c.value, depfile), c.names);
    if (c.names) {
      EXPECT_EQ(depfile.file_rescatDepfile, c.file);
      EXPECT_EQ(depfile.target_rescatDepfile, c.target);
    }
  }
}

TEST(DepfileTest, OneRuleThenAnEmptyRuleForEachName) {
  EXPECT_EQ(rescatDepfileText(rescatDepfileFormat::make, "out/v.c", {"a b", "d", "a b", "$"}),
            "out/v.c: \\\n  a\\ b \\\n  d \\\n  $$\n\na\\ b:\n\nd:\n\n$$:\n");
  EXPECT_EQ(rescatDepfileText(rescatDepfileFormat::make, "v.c", {}), "v.c:\n");
  // A target spells as a target, each prerequisite as a prerequisite.
  EXPECT_EQ(rescatDepfileText(rescatDepfileFormat::make, "o%", {"a|%=b"}),
            "o\\%: \\\n  a\\|%$(or =)b\n\na|\\%$(or =)b:\n");
  EXPECT_EQ(rescatDepfileText(rescatDepfileFormat::ninja, "o:v", {"a b#:$"}),
            "o:v: \\\n  a\\ b\\#:$$\n\na\\ b\\#:$$:\n");
}

// One table of names for every reader: each printable ASCII punctuation
// character alone in a name, a leading and a trailing space, bytes above
// 0x7F, the characters that need care in pairs.  Each cell is the name as
// that format spells it (for make, as a prerequisite and as a target), or
// "!" and what the format refuses in it.  The install tests hold each
// build system to the same table (tests/install/names_test.sh).
TEST(DepfileTest, EveryFormatSpellsOrRefusesEachName) {
  const struct {
    const char* name;
    const char* make;
    const char* makeTarget;
    const char* ninja;
    const char* cmakeMakefiles;
    const char* cmakeNinja;
  } cases[] = {
      {"/t/mesg/p!.msb", "/t/mesg/p!.msb", "/t/mesg/p!.msb", "/t/mesg/p!.msb", "/t/mesg/p!.msb",
       "/t/mesg/p!.msb"},
      {"/t/mesg/p\".msb", "/t/mesg/p\".msb", "/t/mesg/p\".msb", "!'\"'", "/t/mesg/p\".msb",
       "!'\"'"},
      {"/t/mesg/p#.msb", "/t/mesg/p\\#.msb", "/t/mesg/p\\#.msb", "/t/mesg/p\\#.msb",
       "/t/mesg/p\\#.msb", "!'#'"},
      {"/t/mesg/p$.msb", "/t/mesg/p$$.msb", "/t/mesg/p$$.msb", "/t/mesg/p$$.msb", "/t/mesg/p$$.msb",
       "!'$'"},
      {"/t/mesg/p%.msb", "/t/mesg/p%.msb", "/t/mesg/p\\%.msb", "/t/mesg/p%.msb", "!'%'",
       "/t/mesg/p%.msb"},
      {"/t/mesg/p&.msb", "/t/mesg/p&.msb", "/t/mesg/p&.msb", "!'&'", "/t/mesg/p&.msb", "!'&'"},
      {"/t/mesg/p'.msb", "/t/mesg/p'.msb", "/t/mesg/p'.msb", "!'''", "/t/mesg/p'.msb", "!'''"},
      {"/t/mesg/p(.msb", "/t/mesg/p(.msb", "/t/mesg/p(.msb", "/t/mesg/p(.msb", "/t/mesg/p(.msb",
       "/t/mesg/p(.msb"},
      {"/t/mesg/p).msb", "/t/mesg/p).msb", "/t/mesg/p).msb", "/t/mesg/p).msb", "/t/mesg/p).msb",
       "/t/mesg/p).msb"},
      {"/t/mesg/p*.msb", "/t/mesg/p\\*.msb", "/t/mesg/p\\*.msb", "!'*'", "!'*'", "!'*'"},
      {"/t/mesg/p+.msb", "/t/mesg/p+.msb", "/t/mesg/p+.msb", "/t/mesg/p+.msb", "/t/mesg/p+.msb",
       "/t/mesg/p+.msb"},
      {"/t/mesg/p,.msb", "/t/mesg/p,.msb", "/t/mesg/p,.msb", "/t/mesg/p,.msb", "/t/mesg/p,.msb",
       "/t/mesg/p,.msb"},
      {"/t/mesg/p-.msb", "/t/mesg/p-.msb", "/t/mesg/p-.msb", "/t/mesg/p-.msb", "/t/mesg/p-.msb",
       "/t/mesg/p-.msb"},
      {"/t/mesg/p..msb", "/t/mesg/p..msb", "/t/mesg/p..msb", "/t/mesg/p..msb", "/t/mesg/p..msb",
       "/t/mesg/p..msb"},
      {"/t/mesg/p:.msb", "/t/mesg/p\\:.msb", "/t/mesg/p\\:.msb", "/t/mesg/p:.msb", "!':'",
       "/t/mesg/p:.msb"},
      {"/t/mesg/p;.msb", "!';'", "!';'", "!';'", "!';'", "!';'"},
      {"/t/mesg/p<.msb", "/t/mesg/p<.msb", "/t/mesg/p<.msb", "!'<'", "/t/mesg/p<.msb", "!'<'"},
      {"/t/mesg/p=.msb", "/t/mesg/p$(or =).msb", "/t/mesg/p$(or =).msb", "/t/mesg/p=.msb",
       "/t/mesg/p=.msb", "/t/mesg/p=.msb"},
      {"/t/mesg/p>.msb", "/t/mesg/p>.msb", "/t/mesg/p>.msb", "!'>'", "/t/mesg/p>.msb", "!'>'"},
      {"/t/mesg/p?.msb", "/t/mesg/p\\?.msb", "/t/mesg/p\\?.msb", "!'?'", "!'?'", "!'?'"},
      {"/t/mesg/p@.msb", "/t/mesg/p@.msb", "/t/mesg/p@.msb", "/t/mesg/p@.msb", "/t/mesg/p@.msb",
       "/t/mesg/p@.msb"},
      {"/t/mesg/p[.msb", "/t/mesg/p\\[.msb", "/t/mesg/p\\[.msb", "/t/mesg/p[.msb", "/t/mesg/p[.msb",
       "/t/mesg/p[.msb"},
      {"/t/mesg/p].msb", "/t/mesg/p].msb", "/t/mesg/p].msb", "/t/mesg/p].msb", "/t/mesg/p].msb",
       "/t/mesg/p].msb"},
      {"/t/mesg/p^.msb", "/t/mesg/p^.msb", "/t/mesg/p^.msb", "!'^'", "/t/mesg/p^.msb", "!'^'"},
      {"/t/mesg/p_.msb", "/t/mesg/p_.msb", "/t/mesg/p_.msb", "/t/mesg/p_.msb", "/t/mesg/p_.msb",
       "/t/mesg/p_.msb"},
      {"/t/mesg/p`.msb", "/t/mesg/p`.msb", "/t/mesg/p`.msb", "!'`'", "/t/mesg/p`.msb", "!'`'"},
      {"/t/mesg/p{.msb", "/t/mesg/p{.msb", "/t/mesg/p{.msb", "/t/mesg/p{.msb", "/t/mesg/p{.msb",
       "/t/mesg/p{.msb"},
      {"/t/mesg/p|.msb", "/t/mesg/p\\|.msb", "/t/mesg/p|.msb", "!'|'", "!'|'", "!'|'"},
      {"/t/mesg/p}.msb", "/t/mesg/p}.msb", "/t/mesg/p}.msb", "/t/mesg/p}.msb", "/t/mesg/p}.msb",
       "/t/mesg/p}.msb"},
      {"/t/mesg/p~.msb", "/t/mesg/p~.msb", "/t/mesg/p~.msb", "/t/mesg/p~.msb", "/t/mesg/p~.msb",
       "/t/mesg/p~.msb"},
      {"/t/mesg/ lead.msb", "/t/mesg/\\ lead.msb", "/t/mesg/\\ lead.msb", "/t/mesg/\\ lead.msb",
       "/t/mesg/\\ lead.msb", "/t/mesg/\\ lead.msb"},
      {"/t/mesg/trail /t.msb", "/t/mesg/trail\\ /t.msb", "/t/mesg/trail\\ /t.msb",
       "/t/mesg/trail\\ /t.msb", "/t/mesg/trail\\ /t.msb", "/t/mesg/trail\\ /t.msb"},
      {"/t/mesg/\xc3\xa9t\xc3\xa9.msb", "/t/mesg/\xc3\xa9t\xc3\xa9.msb",
       "/t/mesg/\xc3\xa9t\xc3\xa9.msb", "/t/mesg/\xc3\xa9t\xc3\xa9.msb",
       "/t/mesg/\xc3\xa9t\xc3\xa9.msb", "/t/mesg/\xc3\xa9t\xc3\xa9.msb"},
      {"/t/mesg/q==.msb", "/t/mesg/q$(or =)$(or =).msb", "/t/mesg/q$(or =)$(or =).msb",
       "/t/mesg/q==.msb", "/t/mesg/q==.msb", "/t/mesg/q==.msb"},
      {"/t/mesg/q||.msb", "/t/mesg/q\\|\\|.msb", "/t/mesg/q||.msb", "!'|'", "!'|'", "!'|'"},
      {"/t/mesg/q;;.msb", "!';'", "!';'", "!';'", "!';'", "!';'"},
      {"/t/mesg/q::.msb", "/t/mesg/q\\:\\:.msb", "/t/mesg/q\\:\\:.msb", "/t/mesg/q::.msb", "!':'",
       "/t/mesg/q::.msb"},
      {"/t/mesg/q##.msb", "/t/mesg/q\\#\\#.msb", "/t/mesg/q\\#\\#.msb", "/t/mesg/q\\#\\#.msb",
       "/t/mesg/q\\#\\#.msb", "!'#'"},
      {"/t/mesg/q**.msb", "/t/mesg/q\\*\\*.msb", "/t/mesg/q\\*\\*.msb", "!'*'", "!'*'", "!'*'"},
      {"/t/mesg/q''.msb", "/t/mesg/q''.msb", "/t/mesg/q''.msb", "!'''", "/t/mesg/q''.msb", "!'''"},
      {"/t/mesg/q\"\".msb", "/t/mesg/q\"\".msb", "/t/mesg/q\"\".msb", "!'\"'", "/t/mesg/q\"\".msb",
       "!'\"'"},
      {"/t/mesg/q&&.msb", "/t/mesg/q&&.msb", "/t/mesg/q&&.msb", "!'&'", "/t/mesg/q&&.msb", "!'&'"},
      {"/t/mesg/q``.msb", "/t/mesg/q``.msb", "/t/mesg/q``.msb", "!'`'", "/t/mesg/q``.msb", "!'`'"},
      {"/t/mesg/q  .msb", "/t/mesg/q\\ \\ .msb", "/t/mesg/q\\ \\ .msb", "/t/mesg/q\\ \\ .msb",
       "/t/mesg/q\\ \\ .msb", "/t/mesg/q\\ \\ .msb"},
      {"/t/mesg/q%%.msb", "/t/mesg/q%%.msb", "/t/mesg/q\\%\\%.msb", "/t/mesg/q%%.msb", "!'%'",
       "/t/mesg/q%%.msb"},
      {"/t/mesg/q[[.msb", "/t/mesg/q\\[\\[.msb", "/t/mesg/q\\[\\[.msb", "/t/mesg/q[[.msb",
       "/t/mesg/q[[.msb", "/t/mesg/q[[.msb"},
      {"/t/mesg/q]].msb", "/t/mesg/q]].msb", "/t/mesg/q]].msb", "/t/mesg/q]].msb",
       "/t/mesg/q]].msb", "/t/mesg/q]].msb"},
      {"/t/mesg/q!!.msb", "/t/mesg/q!!.msb", "/t/mesg/q!!.msb", "/t/mesg/q!!.msb",
       "/t/mesg/q!!.msb", "/t/mesg/q!!.msb"},
      {"/t/mesg/q~~.msb", "/t/mesg/q~~.msb", "/t/mesg/q~~.msb", "/t/mesg/q~~.msb",
       "/t/mesg/q~~.msb", "/t/mesg/q~~.msb"},
      {"/t/mesg/q$$.msb", "/t/mesg/q$$$$.msb", "/t/mesg/q$$$$.msb", "/t/mesg/q$$$$.msb",
       "/t/mesg/q$$$$.msb", "!'$'"},
      {"/t/mesg/q=|.msb", "/t/mesg/q$(or =)\\|.msb", "/t/mesg/q$(or =)|.msb", "!'|'", "!'|'",
       "!'|'"},
      {"/t/mesg/q|;.msb", "!';'", "!';'", "!'|'", "!'|'", "!'|'"},
      {"/t/mesg/q;:.msb", "!';'", "!';'", "!';'", "!';'", "!';'"},
      {"/t/mesg/q:#.msb", "/t/mesg/q\\:\\#.msb", "/t/mesg/q\\:\\#.msb", "/t/mesg/q:\\#.msb", "!':'",
       "!'#'"},
      {"/t/mesg/q#*.msb", "/t/mesg/q\\#\\*.msb", "/t/mesg/q\\#\\*.msb", "!'*'", "!'*'", "!'#'"},
      {"/t/mesg/q*'.msb", "/t/mesg/q\\*'.msb", "/t/mesg/q\\*'.msb", "!'*'", "!'*'", "!'*'"},
      {"/t/mesg/q'\".msb", "/t/mesg/q'\".msb", "/t/mesg/q'\".msb", "!'''", "/t/mesg/q'\".msb",
       "!'''"},
      {"/t/mesg/q\"&.msb", "/t/mesg/q\"&.msb", "/t/mesg/q\"&.msb", "!'\"'", "/t/mesg/q\"&.msb",
       "!'\"'"},
      {"/t/mesg/q&`.msb", "/t/mesg/q&`.msb", "/t/mesg/q&`.msb", "!'&'", "/t/mesg/q&`.msb", "!'&'"},
      {"/t/mesg/q` .msb", "/t/mesg/q`\\ .msb", "/t/mesg/q`\\ .msb", "!'`'", "/t/mesg/q`\\ .msb",
       "!'`'"},
      {"/t/mesg/q %.msb", "/t/mesg/q\\ %.msb", "/t/mesg/q\\ \\%.msb", "/t/mesg/q\\ %.msb", "!'%'",
       "/t/mesg/q\\ %.msb"},
      {"/t/mesg/q%[.msb", "/t/mesg/q%\\[.msb", "/t/mesg/q\\%\\[.msb", "/t/mesg/q%[.msb", "!'%'",
       "/t/mesg/q%[.msb"},
      {"/t/mesg/q[].msb", "/t/mesg/q\\[].msb", "/t/mesg/q\\[].msb", "/t/mesg/q[].msb",
       "/t/mesg/q[].msb", "/t/mesg/q[].msb"},
      {"/t/mesg/q]!.msb", "/t/mesg/q]!.msb", "/t/mesg/q]!.msb", "/t/mesg/q]!.msb",
       "/t/mesg/q]!.msb", "/t/mesg/q]!.msb"},
      {"/t/mesg/q!~.msb", "/t/mesg/q!~.msb", "/t/mesg/q!~.msb", "/t/mesg/q!~.msb",
       "/t/mesg/q!~.msb", "/t/mesg/q!~.msb"},
      {"/t/mesg/q~$.msb", "/t/mesg/q~$$.msb", "/t/mesg/q~$$.msb", "/t/mesg/q~$$.msb",
       "/t/mesg/q~$$.msb", "!'$'"},
      // A set that Make's file name patterns would read, a space and a ':'
      // that end a name (Ninja reads "x:" as a target), a tab, a drive.
      {"/t/mesg/s[e]t.msb", "/t/mesg/s\\[e]t.msb", "/t/mesg/s\\[e]t.msb", "/t/mesg/s[e]t.msb",
       "!'[' with a ']' after it", "/t/mesg/s[e]t.msb"},
      {"/t/mesg/trail ", "/t/mesg/trail\\ $(or )", "/t/mesg/trail\\ $(or )", "/t/mesg/trail\\ ",
       "!a space at its end", "/t/mesg/trail\\ "},
      {"/t/ends:", "/t/ends\\:", "/t/ends\\:", "!':' at its end", "!':'", "!':' at its end"},
      {"/t/ta\tb", "!a tab", "!a tab", "!a tab", "!a tab", "!a tab"},
      {"C:\\zentra\\x:y", "C:/zentra/x\\:y", "C:/zentra/x\\:y", "C:/zentra/x:y", "!':'",
       "C:/zentra/x:y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const struct {
      rescatDepfileFormat format;
      const char* cell;
      bool target;
    } cells[] = {{rescatDepfileFormat::make, c.make, false},
                 {rescatDepfileFormat::make, c.makeTarget, true},
                 {rescatDepfileFormat::ninja, c.ninja, false},
                 {rescatDepfileFormat::cmakeMakefiles, c.cmakeMakefiles, false},
                 {rescatDepfileFormat::cmakeNinja, c.cmakeNinja, false}};
    for (const auto& one : cells) {
      SCOPED_TRACE(rescatDepfileReader(one.format));
      const std::string refused = rescatDepfileUnnamable(one.format, c.name);
      if (one.cell[0] == '!') {
        EXPECT_EQ(refused, one.cell + 1);
        rescatFailure failure;
        EXPECT_FALSE(rescatDepfileNamable(one.format, {"/t/fine", c.name}, &failure));
        EXPECT_EQ(failure.message_rescatFailure, std::string("Error: The name ") + c.name +
                                                     " holds " + (one.cell + 1) +
                                                     ", which cannot be named in a depfile that " +
                                                     rescatDepfileReader(one.format) + " reads\n");
        continue;
      }
      EXPECT_EQ(refused, "");
      EXPECT_EQ(rescatDepfileSpelling(one.format, c.name, one.target), one.cell);
      if (one.format != rescatDepfileFormat::make) {
        EXPECT_EQ(rescatDepfileSpelling(one.format, c.name, true), one.cell);
      }
    }
  }
}

TEST(DepfileTest, TheFormatIsNamedByItsReader) {
  const struct {
    const char* value;
    bool known;
    rescatDepfileFormat format;
  } cases[] = {{"", true, rescatDepfileFormat::make},
               {"make", true, rescatDepfileFormat::make},
               {"ninja", true, rescatDepfileFormat::ninja},
               {"cmake-makefiles", true, rescatDepfileFormat::cmakeMakefiles},
               {"cmake-ninja", true, rescatDepfileFormat::cmakeNinja},
               {"Make", false, rescatDepfileFormat::make},
               {"gcc", false, rescatDepfileFormat::make},
               {"ninja ", false, rescatDepfileFormat::make}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    rescatDepfileFormat format = rescatDepfileFormat::make;
    EXPECT_EQ(rescatParseDepfileFormat(c.value, &format), c.known);
    EXPECT_EQ(format, c.format);
  }
}

// A product home with both time zone files and two data files beside it.
struct depfileTree {
  depfileTree() {
    rescatProductHome(dir.path / "home");
    dir.write("a.msb", std::string(100, 'a'));
    dir.write("bb.msb", std::string(13, 'b'));
  }
  std::string home() const { return (dir.path / "home").string(); }
  rescatRunResult run(const std::vector<std::string>& args, const std::string& depfile) const {
    std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", home()}};
    if (!depfile.empty()) {
      env.emplace_back("RESCAT_DEPFILE", depfile);
    }
    return rescatRunBinary(args, dir.path, env);
  }
  // The names as the depfile spells them, after the catalog's own.
  std::string tzName(const char* base) const {
    return rescatMakeName(home() + "/zencore/zoneinfo/" + base);
  }
  // A name of the tree as the depfile spells it: absolute, from the working
  // directory as the system gives it.
  std::string name(const std::string& relative) const {
    const std::string top = std::filesystem::canonical(dir.path).string();
    return rescatMakeName(relative.empty() ? top : top + "/" + relative);
  }

  rescatTempDir dir;
};

// No file of a run's own is left beside the depfile.
bool noDraftLeft(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(".rescat-")) {
      return false;
    }
  }
  return true;
}

TEST(DepfileTest, TheProgramWritesTheRuleAndTheSameSource) {
  depfileTree tree;
  tree.dir.mkdir("deps");
  const rescatRunResult plain = tree.run({"-c", "*.msb"}, "");
  const rescatRunResult with = tree.run({"-c", "*.msb"}, "deps/vtxei.c.d");
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.err, "");
  EXPECT_TRUE(rescatGolden(GOLDEN, plain.out));
  EXPECT_TRUE(rescatGolden(GOLDEN, with.out));
  const std::string small = tree.tzName("tzsmall.dat");
  const std::string large = tree.tzName("tzlarge.dat");
  const std::string a = tree.name("a.msb");
  const std::string bb = tree.name("bb.msb");
  const std::string top = tree.name("");
  EXPECT_EQ(rescatReadFile(tree.dir.path / "deps/vtxei.c.d"),
            "deps/vtxei.c: \\\n  " + a + " \\\n  " + bb + " \\\n  " + top + " \\\n  " + small +
                " \\\n  " + large + "\n\n" + a + ":\n\n" + bb + ":\n\n" + top + ":\n\n" + small +
                ":\n\n" + large + ":\n");
  EXPECT_FALSE(std::filesystem::exists(tree.dir.path / "deps/vtxei.c.d.tmp"));

  // The other modes leave the variable alone.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-d", "*.msb"}, std::vector<std::string>{"-v"}}) {
    const rescatRunResult other = tree.run(args, "other.d");
    EXPECT_FALSE(std::filesystem::exists(tree.dir.path / "other.d")) << args[0];
  }
}

// The directories the walk opened, each once: a descent's, and those of
// the entries; for one that does not exist, the nearest directory above it
// that does (here the tree itself), whose names change when it is made.
TEST(DepfileTest, ListsEveryDirectoryTheWalkEnumerated) {
  depfileTree tree;
  tree.dir.write("mesg/sub/deep.msb", "d");
  tree.dir.write("mesg/top.msb", "t");
  tree.dir.mkdir("nls");
  const rescatRunResult run =
      tree.run({"-c", "mesg/ nls/*.nlb mesg/*.msb missing/*.msb"}, "vtxei.d");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = rescatReadFile(tree.dir.path / "vtxei.d");
  const std::string rule = text.substr(0, text.find("\n\n"));
  std::string expected = "vtxei:";
  for (const std::string& name :
       {tree.name("mesg/sub/deep.msb"), tree.name("mesg/top.msb"), tree.name("mesg"),
        tree.name("mesg/sub"), tree.name("nls"), tree.tzName("tzsmall.dat"),
        tree.tzName("tzlarge.dat"), tree.name("")}) {
    expected += " \\\n  " + name;
  }
  EXPECT_EQ(rule, expected);
}

// A failed run leaves the depfile it found as it was, or none, and nothing on
// standard output.
TEST(DepfileTest, AFailedRunLeavesNoNewDepfile) {
  depfileTree tree;
  const std::filesystem::path old = tree.dir.write("old.d", "old rule\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* value;
    const char* error;  // the first line on standard error
  } cases[] = {
      {"a prefix that is no identifier",
       {"-c", "*.msb", ".msb", "9x"},
       "old.d",
       "Error: The symbol prefix \"9x\" is not a C identifier\n"},
      {"no directory for the depfile",
       {"-c", "*.msb"},
       "no/such/dir/x.d",
       "Error: Cannot write the depfile no/such/dir/x.d\n"},
      {"a depfile that is a directory",
       {"-c", "*.msb"},
       "home",
       "Error: Cannot write the depfile home\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatRunResult run = tree.run(c.args, c.value);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.error) << run.err;
    EXPECT_EQ(rescatReadFile(old), "old rule\n");
    EXPECT_TRUE(noDraftLeft(tree.dir.path));
  }
  // A name with a tab: Make and Ninja read two names.  A depfile path with
  // a backslash on POSIX: it would be written elsewhere.
  if (!RESCAT_WINDOWS_PATHS) {
    const rescatRunResult slashed = tree.run({"-c", "*.msb"}, "deps\\x.d");
    EXPECT_EQ(slashed.status, 1);
    EXPECT_EQ(slashed.out, "");
    EXPECT_EQ(slashed.err,
              "Error: The depfile name deps\\x.d in RESCAT_DEPFILE holds a backslash, which rescat "
              "would read as a separator\n");
    EXPECT_TRUE(noDraftLeft(tree.dir.path));
    tree.dir.write("ta\tb.msb", "x");
    const rescatRunResult tab = tree.run({"-c", "*.msb"}, "old.d");
    EXPECT_EQ(tab.status, 1);
    EXPECT_EQ(tab.out, "");
    // The depfile's names are absolute.
    EXPECT_EQ(tab.err, "Error: The name " + (tree.dir.path / "ta\tb.msb").string() +
                           " holds a tab, which cannot be named in a depfile that GNU Make "
                           "reads\n");
    EXPECT_EQ(rescatReadFile(old), "old rule\n");
    std::filesystem::remove(tree.dir.path / "ta\tb.msb");
  }
  // The last check of all: the time zone files.
  std::filesystem::remove(tree.dir.path / "home/zencore/zoneinfo/tzlarge.dat");
  const rescatRunResult run = tree.run({"-c", "*.msb"}, "old.d");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "Error: Cannot get path and size of the 2 timezone file\n");
  EXPECT_EQ(rescatReadFile(old), "old rule\n");
}

// RESCAT_DEPFILE_FORMAT names the reader: a name it cannot take, or a value
// that names no reader, fails the run before it writes any file, the
// header among them, and leaves the depfile it found.
TEST(DepfileTest, TheReaderRefusesWhatItCannotTake) {
#ifdef _WIN32
  GTEST_SKIP() << "'*' and '|' are no Windows file names";
#endif
  depfileTree tree;
  const std::filesystem::path old = tree.dir.write("old.d", "old rule\n");
  tree.dir.write("a*b.msb", "x");
  const std::string star = tree.name("a*b.msb");
  const struct {
    const char* format;
    std::string error;  // empty: the run succeeds
  } cases[] = {
      {"ninja", "Error: The name " + (tree.dir.path / "a*b.msb").string() +
                    " holds '*', which cannot be named in a depfile that Ninja reads\n"},
      {"gcc",
       "Error: RESCAT_DEPFILE_FORMAT is \"gcc\", which names no depfile format; it takes "
       "make, ninja, cmake-makefiles or cmake-ninja\n"},
      {"make", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const rescatRunResult run = rescatRunBinary({"-c", "*.msb"}, tree.dir.path,
                                                {{"ZENTRA_HOME", tree.home()},
                                                 {"RESCAT_DEPFILE", "old.d"},
                                                 {"RESCAT_DEPFILE_FORMAT", c.format},
                                                 {"RESCAT_HEADER", "v.h"}});
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(rescatReadFile(old).find(star), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(rescatReadFile(old), "old rule\n");
    EXPECT_FALSE(std::filesystem::exists(tree.dir.path / "v.h"));
    EXPECT_TRUE(noDraftLeft(tree.dir.path));
  }
}

// The depfile, the header and the source are three files: two names of one
// file leave it holding whichever was written last (a "header" that holds
// the depfile), so -c refuses them before it writes anything.
TEST(DepfileTest, TheDepfileTheHeaderAndTheSourceMustBeThreeFiles) {
  depfileTree tree;
  tree.dir.mkdir("deps");
  const struct {
    const char* name;
    const char* depfile;
    const char* header;
    const char* existing;  // a file there before the run, or null
    bool posixOnly;
  } cases[] = {
      {"the same text, nothing there yet", "x.d", "x.d", nullptr, false},
      {"two spellings of one directory", "deps/x.d", "deps/../deps/./x.d", nullptr, false},
      {"two spellings of a file that is there", "deps/x.d", "./deps/x.d", "deps/x.d", false},
      {"a hard link", "deps/x.d", "deps/h.h", "deps/x.d", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posixOnly && RESCAT_WINDOWS_PATHS) {
      continue;
    }
    std::filesystem::remove(tree.dir.path / "x.d");
    std::filesystem::remove(tree.dir.path / "deps/x.d");
    std::filesystem::remove(tree.dir.path / "deps/h.h");
    if (c.existing != nullptr) {
      tree.dir.write(c.existing, "old\n");
    }
    if (c.posixOnly) {
      std::filesystem::create_hard_link(tree.dir.path / "deps/x.d", tree.dir.path / "deps/h.h");
    }
    const rescatRunResult run = rescatRunBinary(
        {"-c", "*.msb"}, tree.dir.path,
        {{"ZENTRA_HOME", tree.home()}, {"RESCAT_DEPFILE", c.depfile}, {"RESCAT_HEADER", c.header}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("Error: RESCAT_DEPFILE and RESCAT_HEADER name one file, ") +
                           c.depfile + " and " + c.header + "; each needs a file of its own\n");
    if (c.existing != nullptr) {
      EXPECT_EQ(rescatReadFile(tree.dir.path / c.existing), "old\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(tree.dir.path / c.depfile));
    }
    EXPECT_TRUE(noDraftLeft(tree.dir.path));
    EXPECT_TRUE(noDraftLeft(tree.dir.path / "deps"));
  }
  // Two files are two files, whatever their names share.
  const rescatRunResult apart = rescatRunBinary(
      {"-c", "*.msb"}, tree.dir.path,
      {{"ZENTRA_HOME", tree.home()}, {"RESCAT_DEPFILE", "deps/x.d"}, {"RESCAT_HEADER", "x.d"}});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_NE(rescatReadFile(tree.dir.path / "x.d").find("vtxeiInit"), std::string::npos);
  EXPECT_TRUE(rescatReadFile(tree.dir.path / "deps/x.d").starts_with("deps/x:"));

  // Standard output redirected into the depfile or the header: the source
  // would be replaced by it.
  if (!RESCAT_WINDOWS_PATHS) {
    for (const char* variable : {"RESCAT_DEPFILE", "RESCAT_HEADER"}) {
      SCOPED_TRACE(variable);
      std::string command = "cd";
      rescatAppendWord(command, tree.dir.path.string());
      command += " && ZENTRA_HOME=" + rescatShellQuote(tree.home()) + " " + variable + "=vtxei.c " +
                 rescatShellQuote(rescatBinary().string()) + " -c '*.msb' > vtxei.c";
      const rescatShellResult run = rescatShell(command);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, std::string("Error: ") + variable +
                                " names vtxei.c, the file that standard output writes the source "
                                "into; each needs a file of its own\n");
      EXPECT_EQ(rescatReadFile(tree.dir.path / "vtxei.c"), "");
    }
  }
}

// A run killed while it wrote the depfile or the header leaves its
// temporary file behind.  The next run that writes there removes it once
// the host proves its writer gone (no lock held on POSIX, the process ended
// on Windows), and keeps one that a live run is writing, whatever its age.
TEST(DepfileTest, ATemporaryOfAStoppedRunIsRemovedAndALiveOneKept) {
  namespace fs = std::filesystem;
  depfileTree tree;
  // What a killed run leaves: a whole temporary, no writer behind it.
  const fs::path stopped = tree.dir.write("deps/.rescat-4000000000-3.tmp", std::string(5000, 'd'));
  const fs::path stoppedHeader = tree.dir.write("inc/.rescat-4000000000-0.tmp", "#ifndef");
  // Names of other kinds stay.
  const fs::path notes = tree.dir.write("deps/.rescat-notes.tmp", "mine");
  const fs::path odd = tree.dir.write("deps/.rescat-12-x.tmp", "mine");
  // One that this process is writing, through the host as a run writes it.
  hostError err{};
  const std::string livePath = (tree.dir.path / "deps/live.d").string();
  const char* name = nullptr;
  hostTree* live = hostTreeOpenFor(livePath.c_str(), &name, &err);
  ASSERT_NE(live, nullptr);
  hostFile* writing = hostTreeCreate(live, name, &err);
  ASSERT_NE(writing, nullptr);
  ASSERT_EQ(hostFileWrite(writing, "live", 4, &err), 4);
  std::vector<fs::path> liveOnes;
  for (const auto& entry : fs::directory_iterator(tree.dir.path / "deps")) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(".rescat-") && entry.path() != stopped && entry.path() != notes &&
        entry.path() != odd) {
      liveOnes.push_back(entry.path());
    }
  }
  ASSERT_EQ(liveOnes.size(), 1u);

  const rescatRunResult run = rescatRunBinary(
      {"-c", "*.msb"}, tree.dir.path,
      {{"ZENTRA_HOME", tree.home()}, {"RESCAT_DEPFILE", "deps/x.d"}, {"RESCAT_HEADER", "inc/x.h"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_FALSE(fs::exists(stoppedHeader));
  EXPECT_TRUE(fs::exists(liveOnes[0]));
  EXPECT_TRUE(fs::exists(notes));
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_TRUE(fs::exists(tree.dir.path / "deps/x.d"));

  // The live run ends as it would: its file named, nothing left beside it.
  EXPECT_EQ(hostTreeCommit(live, writing, &err), 0);
  hostTreeClose(live);
  EXPECT_EQ(rescatReadFile(livePath), "live");
  EXPECT_FALSE(fs::exists(liveOnes[0]));
}

// A create or write that fails comes before the source: the depfile keeps
// its old text and standard output stays empty.  A close or rename that
// fails comes after the whole source: the old depfile is taken away, since
// it does not describe the source that is now there.  Either way no file of
// the run's own is left.
TEST(DepfileTest, AFailedWriteLeavesNoDepfileNewerThanTheSource) {
  depfileTree tree;
  const std::filesystem::path old = tree.dir.path / "old.d";
  rescatScopedEnv env{
      {"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}, {"RESCAT_DEPFILE", old.string()}};
  const std::string list = (tree.dir.path / "*.msb").string();
  hostSeam clean;
  const rescatRunResult source = rescatRunInProcess({"rescat", "-c", list}, clean);
  ASSERT_EQ(source.status, 0) << source.err;
  const hostError err = hostSeamError(HOST_ERROR_SYSTEM, "planned", "sys", "the path", EIO);
  const struct {
    hostCall call;
    int nth;  // the measuring opens and closes each data file first
    bool afterSource;
  } cases[] = {{hostCall::treeCreate, 1, false},
               {hostCall::fileWrite, 1, false},
               {hostCall::fileClose, 3, true},
               {hostCall::treeCommit, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(hostCallName(c.call));
    tree.dir.write("old.d", "old rule\n");
    hostSeam seam;
    seam.faults_hostSeam = {rescatFailing(c.call, c.nth, err)};
    const rescatRunResult run = rescatRunInProcess({"rescat", "-c", list}, seam);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.afterSource ? source.out : "");
    EXPECT_EQ(run.err,
              "Error: Cannot write the depfile " + old.string() + "\n" + rescatRecordLines(err));
    if (c.afterSource) {
      EXPECT_FALSE(std::filesystem::exists(old));
    } else {
      EXPECT_EQ(rescatReadFile(old), "old rule\n");
    }
    EXPECT_TRUE(noDraftLeft(tree.dir.path));
  }
}

// A run stopped anywhere (a kill, here the seam's exit at a chosen call)
// leaves no depfile newer than what reached standard output: up to the
// rename the depfile is the old one, and the rename comes only after the
// whole source.
TEST(DepfileTest, ARunStoppedBeforeTheRenameLeavesTheOldDepfile) {
  depfileTree tree;
  const std::filesystem::path old = tree.dir.path / "old.d";
  rescatScopedEnv env{
      {"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}, {"RESCAT_DEPFILE", old.string()}};
  const std::string list = (tree.dir.path / "*.msb").string();
  hostSeam clean;
  const rescatRunResult source = rescatRunInProcess({"rescat", "-c", list}, clean);
  ASSERT_EQ(source.status, 0) << source.err;
  for (const hostCall at : {hostCall::treeCreate, hostCall::fileWrite, hostCall::treeCommit}) {
    SCOPED_TRACE(hostCallName(at));
    tree.dir.write("old.d", "old rule\n");
    hostSeam seam;
    seam.watch_hostSeam = [&](hostCall call, int) {
      if (call == at) {
        throw rescatStopRun{137};
      }
    };
    const rescatRunResult run = rescatRunInProcess({"rescat", "-c", list}, seam);
    EXPECT_EQ(run.status, 137);
    EXPECT_EQ(run.out, at == hostCall::treeCommit ? source.out : "")
        << "the rename comes after the whole source, and only then";
    EXPECT_EQ(rescatReadFile(old), "old rule\n");
  }
}

// Two runs with one RESCAT_DEPFILE at once: each writes a file of its own
// and renames it, so both succeed and the depfile is one of theirs, whole.
TEST(DepfileTest, TwoRunsAtOnceBothSucceed) {
#ifdef _WIN32
  GTEST_SKIP() << "the runs are started by a POSIX shell";
#endif
  depfileTree tree;
  const rescatRunResult alone = tree.run({"-c", "*.msb"}, "vtxei.d");
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string rule = rescatReadFile(tree.dir.path / "vtxei.d");
  std::string command = "cd " + rescatShellQuote(tree.dir.path.string()) +
                        " && export ZENTRA_HOME=" + rescatShellQuote(tree.home()) +
                        " RESCAT_DEPFILE=vtxei.d && failed=0 && for i in $(seq 1 20); do ";
  std::string one;
  rescatAppendWord(one, rescatBinary().string());
  one += " -c '*.msb' >out$i.c";
  command += "( " + one + " || echo failed >status$i ) & done; wait; cat status* 2>/dev/null; true";
  const rescatShellResult run = rescatShell(command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "") << "a run failed";
  EXPECT_EQ(rescatReadFile(tree.dir.path / "vtxei.d"), rule);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(rescatReadFile(tree.dir.path / ("out" + std::to_string(i) + ".c")), alone.out);
  }
  EXPECT_TRUE(noDraftLeft(tree.dir.path));
}

// A source that does not reach standard output (a full disk) takes the new
// depfile away again: no depfile claims a run that failed.
TEST(DepfileTest, ASourceThatCannotBeWrittenTakesTheDepfileAway) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full";
#endif
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  depfileTree tree;
  std::string command = "cd " + rescatShellQuote(tree.dir.path.string()) +
                        " && ZENTRA_HOME=" + rescatShellQuote(tree.home()) +
                        " RESCAT_DEPFILE=vtxei.d";
  rescatAppendWord(command, rescatBinary().string());
  command += " -c '*.msb' >/dev/full";
  const rescatShellResult run = rescatShell(command);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Error: cannot write to standard output\n");
  EXPECT_FALSE(std::filesystem::exists(tree.dir.path / "vtxei.d"));
  EXPECT_TRUE(noDraftLeft(tree.dir.path));
}

// GNU Make reads every name back as the file it stands for: with the
// depfile included, the target is up to date, and touching any one of the
// files makes it out of date.
TEST(DepfileTest, MakeReadsEveryNameBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the names are POSIX file names";
#endif
  if (!rescatHaveProgram("make")) {
    GTEST_SKIP() << "make is not installed";
  }
  depfileTree tree;
  const std::vector<std::string> names = {"sp ace.msb", "ha#sh.msb", "dol$lar.msb", "co:lon.msb"};
  for (const std::string& name : names) {
    tree.dir.write(name, "x");
  }
  tree.dir.write("Makefile", "out:\n\ttouch out\n-include out.d\n");
  const rescatRunResult run = tree.run({"-c", "*.msb"}, "out.d");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string make = "cd " + rescatShellQuote(tree.dir.path.string()) + " && make -q out";
  const auto future = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
  rescatShell("cd " + rescatShellQuote(tree.dir.path.string()) + " && touch out");
  std::filesystem::last_write_time(tree.dir.path / "out", future);
  EXPECT_EQ(rescatShell(make).status, 0) << rescatReadFile(tree.dir.path / "out.d");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::filesystem::last_write_time(tree.dir.path / name, future + std::chrono::hours(1));
    EXPECT_EQ(rescatShell(make).status, 1);
    std::filesystem::last_write_time(tree.dir.path / name, future - std::chrono::hours(2));
    EXPECT_EQ(rescatShell(make).status, 0);
  }
}

}  // namespace

namespace {

// The names of a depfile's first rule, read back: each line after the first.
std::vector<std::string> ruleNames(const std::string& text) {
  std::vector<std::string> names;
  const std::string rule = text.substr(0, text.find("\n\n"));
  for (std::size_t start = rule.find('\n'); start != std::string::npos;) {
    const std::size_t end = rule.find('\n', start + 1);
    std::string line = rule.substr(start + 3, end == std::string::npos ? end : end - start - 3);
    if (line.size() >= 2 && line.ends_with(" \\")) {
      line.resize(line.size() - 2);
    }
    names.push_back(line);
    start = end;
  }
  return names;
}

// Every name is absolute, whatever the list, ZENTRA_HOME and the missing
// directories gave: from the working directory of -c, without "." parts.
TEST(DepfileTest, EveryNameIsAbsolute) {
  depfileTree tree;
  tree.dir.write("mesg/m.msb", "m");
  const std::string top = std::filesystem::canonical(tree.dir.path).string();
  tree.dir.write("home/h.msb", "h");
  // Windows takes ".." by the text: the link's case is for POSIX, where a
  // program can make one.
  std::error_code noLink;
  std::filesystem::create_directory_symlink(tree.dir.path / "home/zencore", tree.dir.path / "ln",
                                            noLink);
  // "none" enumerates the working directory and catalogs nothing.
  const std::vector<std::string> tzNames = {top, top + "/home/zencore/zoneinfo/tzsmall.dat",
                                            top + "/home/zencore/zoneinfo/tzlarge.dat"};
  const struct {
    const char* name;
    std::string list;
    const char* where;  // the working directory, in the tree
    const char* home;   // ZENTRA_HOME
    std::vector<std::string> names;
  } cases[] = {
      {"a relative list", "./mesg/*.msb", "", "home", {top + "/mesg/m.msb", top + "/mesg"}},
      {"an absolute list", top + "/mesg/", "", "home", {top + "/mesg/m.msb", top + "/mesg"}},
      {"the time zone entry with a relative home",
       "zencore/zoneinfo",
       "home",
       ".",
       {top + "/home/zencore/zoneinfo/tzsmall.dat", top + "/home/zencore/zoneinfo/tzlarge.dat"}},
      {"a missing directory below one that exists",
       "mesg/gone/deeper/*",
       "",
       "home",
       {top + "/mesg"}},
      {"a missing directory of the working directory", "gone/*", "", "home", {top}},
      {"a missing absolute directory", top + "/gone/deeper/*", "", "home", {top}},
      // The home as people write it: each time zone file once, by one name.
      {"a home with a trailing //", "none", "", nullptr, tzNames},
      {"a home with a trailing /./", "none", "", nullptr, tzNames},
      {"a home reached through ..", "none", "", nullptr, tzNames},
      {"a list with .. and //",
       "mesg/..//mesg/./*.msb",
       "",
       "home",
       {top + "/mesg/m.msb", top + "/mesg"}},
      // ".." after a link is the parent of the link's target, as the walk
      // found it, not the directory that holds the link.
      {"a list with .. after a link",
       "ln/../*.msb",
       "",
       "home",
       {top + "/home/h.msb", top + "/home"}},
  };
  const std::vector<std::string> homes = {top + "/home//", top + "/home/./", top + "/mesg/../home"};
  std::size_t nextHome = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (noLink && c.list.starts_with("ln/")) {
      continue;
    }
    const std::filesystem::path where = tree.dir.path / c.where;
    const std::string home = c.home != nullptr ? c.home : homes.at(nextHome++);
    const rescatRunResult run = rescatRunBinary(
        {"-c", c.list}, where, {{"ZENTRA_HOME", home}, {"RESCAT_DEPFILE", top + "/v.d"}});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names = ruleNames(rescatReadFile(tree.dir.path / "v.d"));
    // The time zone files, which every depfile names, only where the case
    // is about them.
    if (c.list != "zencore/zoneinfo" && c.home != nullptr) {
      std::erase_if(names, [](const std::string& name) {
        return name.find("/home/zencore/zoneinfo/") != std::string::npos;
      });
    }
    std::vector<std::string> expected;
    for (const std::string& name : c.names) {
      expected.push_back(rescatMakeName(name));
    }
    EXPECT_EQ(names, expected);
  }
}

// GNU Make and Ninja read the depfile as it is from their own directory,
// away from the data tree where -c runs: the target is up to date after the
// run, and out of date after a data file changed or a missing directory
// was made.
TEST(DepfileTest, MakeAndNinjaReadItFromTheirOwnDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "the build files run POSIX shell commands";
#endif
  depfileTree tree;
  tree.dir.write("data/mesg/m.msb", "m");
  const std::string data = (tree.dir.path / "data").string();
  std::string create = "cd " + rescatShellQuote(data) +
                       " && ZENTRA_HOME=" + rescatShellQuote(tree.home()) +
                       " RESCAT_DEPFILE=\"$$PWD_OF_BUILD/out.d out\"";
  rescatAppendWord(create, rescatBinary().string());
  create += " -c 'mesg/ nls/*' >$$PWD_OF_BUILD/out.c && touch $$PWD_OF_BUILD/out";
  struct tool {
    const char* name;
    const char* file;
    std::string text;
    const char* build;  // from the build directory; status 0 when it ran nothing
  };
  const tool tools[] = {
      {"make", "Makefile",
       "PWD_OF_BUILD := $(CURDIR)\nexport PWD_OF_BUILD\nout:\n\t" + create + "\n-include out.d\n",
       "make -q out"},
      {"ninja", "build.ninja",
       "rule create\n  command = PWD_OF_BUILD=$$PWD; " + create +
           "\n  depfile = out.d\n  deps = gcc\nbuild out: create\n",
       "ninja -n | grep -qx 'ninja: no work to do.'"},
  };
  for (const tool& t : tools) {
    SCOPED_TRACE(t.name);
    if (!rescatHaveProgram(t.name)) {
      std::cout << t.name << " is not installed: not tested\n";
      continue;
    }
    const std::filesystem::path build = tree.dir.mkdir(std::string("build-") + t.name);
    rescatWriteFile(build / t.file, t.text);
    const std::string in = "cd " + rescatShellQuote(build.string()) + " && ";
    const std::string run = std::string(t.name) + (t.name == std::string("make") ? " out" : "");
    // Times an hour away, so that the file system's clock does not matter.
    // (Ninja keeps the product's time with its deps, so only the inputs'
    // times are moved.)
    const auto now = std::filesystem::file_time_type::clock::now();
    const std::filesystem::path file = tree.dir.path / "data/mesg/m.msb";
    ASSERT_EQ(rescatShell(in + run).status, 0);
    EXPECT_EQ(rescatShell(in + t.build).status, 0) << rescatReadFile(build / "out.d");
    // A data file's time moved.
    std::filesystem::last_write_time(file, now + std::chrono::hours(1));
    EXPECT_NE(rescatShell(in + t.build).status, 0);
    ASSERT_EQ(rescatShell(in + run).status, 0);
    std::filesystem::last_write_time(file, now - std::chrono::hours(1));
    EXPECT_EQ(rescatShell(in + t.build).status, 0);
    // nls does not exist: the data tree stands for it, and making it counts.
    tree.dir.mkdir("data/nls");
    std::filesystem::last_write_time(tree.dir.path / "data", now + std::chrono::hours(1));
    EXPECT_NE(rescatShell(in + t.build).status, 0) << rescatReadFile(build / "out.d");
    std::filesystem::last_write_time(tree.dir.path / "data", now - std::chrono::hours(1));
    std::filesystem::remove(tree.dir.path / "data/nls");
  }
}

}  // namespace
