// RESCAT_STRICT: -c, -s and rescat-inspect check on a directory list with an
// entry that catalogs nothing, one whose directory does not exist, and one
// that passes over a name whose status cannot be read.  With the variable
// each run ends after what it prints today with the entry's message and the
// hint (status 1; check, which cannot tell, 2), the library untouched;
// without it, or with "0" or nothing, every byte and status is as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/strict.h"
#include "host/host_error.h"
#include "host/host_seam.h"
#include "kit/faults.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// A home with the two time zone files (the source names them whatever the
// list holds), a/one.msb and a/two.msb, u/x.msb and u/y.msb.
struct strictTree {
  strictTree() {
    rescatProductHome(dir.path);
    rescatWriteTree(dir, files);
  }
  std::string at(const std::string& relative) const { return (dir.path / relative).string(); }
  rescatTempDir dir;
  std::vector<rescatTreeFile> files = {
      {"", "a/one.msb", "1"},
      {"", "a/two.msb", "22"},
      {"", "u/x.msb", "333"},
      {"", "u/y.msb", "4444"},
  };
};

// What each mode printed and ended with.
struct strictRuns {
  rescatRunResult list;    // -d, which ignores the variable
  rescatRunResult create;  // -c
  rescatRunResult store;   // -s
  rescatRunResult check;   // rescat-inspect check
  std::string fresh;       // the library's bytes before -s
  std::string library;     // and after
};

struct strictCase {
  const char* name;
  std::string list;                 // entries below the tree, made absolute
  std::optional<hostFault> fault;   // planned for every run
  std::vector<std::string> stored;  // the tree's files the walk catalogs
  std::vector<std::string> errors;  // the strict run's "Error: " lines, in list order
};

// The list with each entry below the tree.
std::string absoluteList(const strictTree& tree, const std::string& list) {
  std::string out;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find(' ', start);
    if (end == std::string::npos) {
      end = list.size();
    }
    out += (out.empty() ? "" : " ") + tree.at(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Runs each mode; -s stores into a fresh library, and check compares the
// one that checked names, which holds the catalog.
strictRuns runAll(const strictTree& tree, const strictCase& c, const std::string& list,
                  const fs::path& library, const fs::path& checked) {
  std::vector<rescatImageFile> files;
  for (const std::string& name : c.stored) {
    files.push_back({tree.at(name), ""});
    for (const rescatTreeFile& file : tree.files) {
      if (file.path == name) {
        files.back().bytes = file.bytes;
      }
    }
  }
  std::sort(files.begin(), files.end(),
            [](const rescatImageFile& a, const rescatImageFile& b) { return a.name < b.name; });
  strictRuns runs;
  runs.fresh = rescatLibraryFile(rescatShapeFor(files));
  rescatWriteFile(library, runs.fresh);
  const auto run = [&](bool inspect, const std::vector<std::string>& args) {
    hostSeam seam;
    if (c.fault) {
      seam.faults_hostSeam.push_back(*c.fault);
    }
    return inspect ? rescatRunInspectInProcess(args, seam) : rescatRunInProcess(args, seam);
  };
  runs.list = run(false, {"rescat", "-d", list, ".msb"});
  runs.create = run(false, {"rescat", "-c", list, ".msb"});
  runs.store = run(false, {"rescat", "-s", library.string(), list, ".msb"});
  runs.library = rescatReadFile(library);
  runs.check = run(true, {"rescat-inspect", "check", checked.string(), list, ".msb"});
  return runs;
}

TEST(StrictTest, AnEntryThatCatalogsNothingFailsEachModeOnlyUnderRescatStrict) {
  // (rescat-inspect check cannot tell without the variable either.)
  strictTree tree;
  const std::string a = tree.at("a");
  const hostError unreadable =
      hostSeamError(HOST_ERROR_STAT, "stat failed", "stat", "x.msb", EACCES);
  // The first entry's enumeration reads ".", ".." and then the planned failure.
  hostFault passedOver = rescatFailing(hostCall::dirRead, 3, unreadable);
  passedOver.result_hostFault = -1;
  const std::string entry = "Error: The directory list's entry ";
  const strictCase cases[] = {
      {"a wildcard that matches nothing",
       "a/*.msb a/*.nbl",
       std::nullopt,
       {"a/one.msb", "a/two.msb"},
       {entry + tree.at("a/*.nbl") + " catalogs no file\n"}},
      {"a directory that does not exist",
       "a/* gone/deeper/*",
       std::nullopt,
       {"a/one.msb", "a/two.msb"},
       {entry + tree.at("gone/deeper/*") + " names the directory " + tree.at("gone/deeper") +
        ", which does not exist\n"}},
      {"a name whose status cannot be read",
       "u/* a/*",
       passedOver,
       {"u/x.msb", "u/y.msb", "a/one.msb", "a/two.msb"},
       {entry + tree.at("u/*") + " passed over what the lines above name\n"}},
      {"a long entry, shown whole",
       "a/* " + std::string(80, 'd') + "/*",
       std::nullopt,
       {"a/one.msb", "a/two.msb"},
       {entry + tree.at(std::string(80, 'd') + "/*") + " names the directory " +
        tree.at(std::string(80, 'd')) + ", which does not exist\n"}},
      {"two entries, each said",
       "gone/* a/* a/*.nbl",
       std::nullopt,
       {"a/one.msb", "a/two.msb"},
       {entry + tree.at("gone/*") + " names the directory " + tree.at("gone") +
            ", which does not exist\n",
        entry + tree.at("a/*.nbl") + " catalogs no file\n"}},
  };
  const std::string hint =
      "rescat: hint: RESCAT_STRICT is set, so an entry that catalogs nothing fails the run: mend "
      "the entry (relative entries are taken from " +
      fs::current_path().string() +
      "), or unset RESCAT_STRICT (ALLOW_EMPTY of rescat_embed) to build without its files\n";
  for (const strictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = absoluteList(tree, c.list);
    rescatScopedEnv env{{"ZENTRA_HOME", tree.dir.path.string()},
                        {"ZEN_TZFILE", std::nullopt},
                        {"RESCAT_DEPFILE", std::nullopt},
                        {"RESCAT_STRICT", std::nullopt}};
    const fs::path stored = tree.dir.path / "libbefore.so";
    const strictRuns before = runAll(tree, c, list, stored, stored);
    // Today's runs: each completes, the walk's lines in front.
    ASSERT_EQ(before.list.status, 0);
    const std::string records = before.list.out.substr(0, before.list.out.find("\nThe catalog"));
    const std::string warnings = before.list.err;
    ASSERT_FALSE(records.empty() && warnings.empty());
    EXPECT_EQ(before.create.status, 0);
    EXPECT_EQ(before.create.err, records + warnings);
    EXPECT_EQ(before.store.status, 0) << before.store.out;
    // check cannot tell when an entry catalogs no file, strict or not.
    const bool catalogsNothing = std::string_view(c.name) != "a name whose status cannot be read";
    EXPECT_EQ(before.check.status, catalogsNothing ? 2 : 0) << before.check.out << before.check.err;

    // "0" and nothing are no strict walk: every byte as without the variable.
    for (const char* value : {"0", ""}) {
      SCOPED_TRACE(std::string("RESCAT_STRICT=") + value);
      env.set("RESCAT_STRICT", std::string(value));
      const strictRuns same = runAll(tree, c, list, tree.dir.path / "libsame.so", stored);
      for (const auto& [got, was] :
           {std::pair{&same.create, &before.create}, std::pair{&same.store, &before.store},
            std::pair{&same.check, &before.check}}) {
        EXPECT_EQ(got->status, was->status);
        EXPECT_EQ(got->out, was->out);
        EXPECT_EQ(got->err, was->err);
      }
    }

    env.set("RESCAT_STRICT", std::string("1"));
    const fs::path library = tree.dir.path / "libstrict.so";
    const strictRuns strict = runAll(tree, c, list, library, stored);
    std::string errors;
    for (const std::string& line : c.errors) {
      errors += line;
    }
    // -c: the walk's lines, the entries and the hint on standard error, no
    // source.
    EXPECT_EQ(strict.create.status, 1);
    EXPECT_EQ(strict.create.out, "");
    EXPECT_EQ(strict.create.err, records + warnings + errors + hint);
    // -s: its messages on standard output, the hint on standard error, the
    // library as it was.
    EXPECT_EQ(strict.store.status, 1);
    EXPECT_EQ(strict.store.out, records + errors);
    EXPECT_EQ(strict.store.err, warnings + hint);
    EXPECT_TRUE(rescatSameBytes(strict.library, strict.fresh));
    // check cannot tell.
    EXPECT_EQ(strict.check.status, 2);
    EXPECT_EQ(strict.check.out, "");
    EXPECT_EQ(strict.check.err, records + warnings + errors + hint);
    EXPECT_EQ(strict.list.out, before.list.out);
    EXPECT_EQ(strict.list.err, before.list.err);
  }
}

// Any other value asks for it, as "1" does.
TEST(StrictTest, EveryValueButZeroAndNothingAsksForIt) {
  const struct {
    const char* value;
    bool strict;
  } cases[] = {{"1", true}, {"yes", true}, {"00", true}, {"0", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    rescatScopedEnv env{{"RESCAT_STRICT", std::string(c.value)}};
    EXPECT_EQ(rescatStrictWanted(), c.strict);
  }
  rescatScopedEnv none{{"RESCAT_STRICT", std::nullopt}};
  EXPECT_FALSE(rescatStrictWanted());
}

// A file that two entries reach gives the image two records of one name:
// the lookup finds one, and `rescat-inspect extract --all` refuses both.
// Under RESCAT_STRICT -c, -s and check refuse the catalog, naming the path
// and both entries; without it every run completes as before.
TEST(StrictTest, APathCatalogedTwiceFailsEachModeOnlyUnderRescatStrict) {
  strictTree tree;
  const struct {
    const char* name;
    std::string list;
    std::vector<std::string> errors;
  } cases[] = {
      {"one directory listed twice",
       "a/ u/*.msb a/",
       {"Error: The path a/one.msb is cataloged twice, by the directory list's entry 1 (a/) and "
        "its entry 3 (a/)\n",
        "Error: The path a/two.msb is cataloged twice, by the directory list's entry 1 (a/) and "
        "its entry 3 (a/)\n"}},
      {"the two separators",
       "a/*.msb u\\x.msb u/x.msb",
       {"Error: The path u\\x.msb is cataloged twice, by the directory list's entry 2 "
        "(u\\x.msb) and its entry 3 (u/x.msb)\n"}},
      {"the time zone entry twice",
       "a/ zencore/zoneinfo zencore/zoneinfo/*.dat",
       {"Error: The path zencore\\zoneinfo\\tzsmall.dat"
        " is cataloged twice, by the directory list's entry 2 (zencore/zoneinfo) and its "
        "entry 3 (zencore/zoneinfo/*.dat)\n",
        "Error: The path zencore\\zoneinfo\\tzlarge.dat"
        " is cataloged twice, by the directory list's entry 2 (zencore/zoneinfo) and its "
        "entry 3 (zencore/zoneinfo/*.dat)\n"}},
  };
  const std::string hint =
      "rescat: hint: RESCAT_STRICT is set, so a file the list names twice fails the run: the "
      "image would hold two records of one name; list each file once\n";
  const std::vector<std::pair<std::string, std::string>> classic = {
      {"ZENTRA_HOME", tree.dir.path.string()}};
  std::vector<std::pair<std::string, std::string>> strict = classic;
  strict.emplace_back("RESCAT_STRICT", "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatRunResult source = rescatRunBinary({"-c", c.list}, tree.dir.path, classic);
    ASSERT_EQ(source.status, 0) << source.err;
    // A library that reserves the catalog as it is, duplicates and all.
    const rescatRunResult listed = rescatRunBinary({"-d", c.list}, tree.dir.path, classic);
    ASSERT_EQ(listed.status, 0);
    std::vector<rescatImageFile> files;
    for (std::size_t at = listed.out.find(":"); at != std::string::npos;
         at = listed.out.find(":", at + 1)) {
      const std::size_t lineEnd = listed.out.find('\n', at);
      const std::size_t name = listed.out.find_first_not_of(' ', listed.out.find(' ', at));
      if (name == std::string::npos || name >= lineEnd) {
        break;
      }
      files.push_back({listed.out.substr(name, lineEnd - name), std::string(64, 'x')});
    }
    const fs::path library = tree.dir.path / "lib.so";
    const std::string fresh = rescatLibraryFile(rescatShapeFor(files));
    rescatWriteFile(library, fresh);
    const rescatRunResult stored =
        rescatRunBinary({"-s", library.string(), c.list}, tree.dir.path, classic);
    EXPECT_EQ(stored.status, 0) << stored.out;
    const fs::path checkedLibrary = tree.dir.path / "libstored.so";
    rescatWriteFile(checkedLibrary, rescatReadFile(library));

    std::string errors;
    for (const std::string& line : c.errors) {
      errors += line;
    }
    const rescatRunResult created = rescatRunBinary({"-c", c.list}, tree.dir.path, strict);
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.out, "");
    EXPECT_EQ(created.err, errors + hint);
    rescatWriteFile(library, fresh);
    const rescatRunResult refused =
        rescatRunBinary({"-s", library.string(), c.list}, tree.dir.path, strict);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, errors);
    EXPECT_EQ(refused.err, hint);
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), fresh));
    const rescatRunResult checked =
        rescatRunInspect({"check", checkedLibrary.string(), c.list}, tree.dir.path, strict);
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(checked.err, errors + hint);
    // -d ignores the variable.
    EXPECT_EQ(rescatRunBinary({"-d", c.list}, tree.dir.path, strict).out, listed.out);
  }
}

}  // namespace
