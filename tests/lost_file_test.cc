// POSIX only (the compile tests' list): Windows refuses paths past MAX_PATH
// and names that hold a backslash.
//
// The ways a file could once go missing from a library while every phase
// ended with status 0, each tried on real trees with the built program:
// paths longer than the system takes in one call, names that hold the
// separator the image uses, and entries whose status cannot be read.  Each
// now either embeds the file whole or stops the run with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/product_home.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* DEEP_LIST = "d/";
constexpr const char* TOO_LONG = "Error: Path too long in the directory walk: ";

// The time zone files that -c names in every source.
void writeZoneFiles(const rescatTempDir& home) {
  rescatProductHome(home.path, {{RESCAT_TZ_LARGE_FILE, "large"}});
}

// The tree's directory d, then levels nested directories of 200-byte names
// below it, each holding f.msb with the text "F<level>"; the deepest also
// holds a file whose name makes its path lastLength bytes long, when
// lastLength is not 0.  Built one relative step at a time: the system takes
// no path this long in one call.  The cataloged path of every file, in walk
// order (a directory's f.msb before its subdirectory, by byte order).
std::vector<rescatTreeFile> buildDeepTree(const rescatTempDir& home, int levels,
                                          std::size_t lastLength) {
  const fs::path start = fs::current_path();
  std::vector<rescatTreeFile> files;
  std::string cataloged = DEEP_LIST;
  fs::create_directory(home.path / "d");
  fs::current_path(home.path / "d");
  for (int level = 1; level <= levels; ++level) {
    // Letters after 'f', so that f.msb comes before the next level.
    const std::string name = std::string(197, 'g' + level % 19) + std::to_string(100 + level);
    fs::create_directory(name);
    fs::current_path(name);
    cataloged += name + "/";
    std::ofstream("f.msb") << "F" << level;
    files.push_back({cataloged + "f.msb", "", "F" + std::to_string(level)});
  }
  if (lastLength > 0) {
    const std::string name(lastLength - cataloged.size(), 'z');
    std::ofstream(name) << "last";
    files.push_back({cataloged + name, "", "last"});
  }
  fs::current_path(start);
  return files;
}

// The tree removed by a program that handles any depth.
struct deepTreeCleanup {
  const rescatTempDir& home;
  ~deepTreeCleanup() { rescatShell("rm -rf " + rescatShellQuote((home.path / "d").string())); }
};

rescatRunResult runIn(const rescatTempDir& home, std::vector<std::string> args) {
  return rescatRunBinary(args, home.path, {{"ZENTRA_HOME", home.path.string()}});
}

std::string listingOf(const std::vector<rescatTreeFile>& files) {
  std::string text = "\nThe catalog has " + std::to_string(files.size()) + " entries.\n";
  char line[64];
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::snprintf(line, sizeof line, "%-10d:%-10u ", static_cast<int>(i),
                  static_cast<unsigned>(files[i].bytes.size()));
    text += line + files[i].name + "\n";
  }
  return text;
}

class DeepTreeTest : public testing::Test {
 protected:
  void SetUp() override { writeZoneFiles(home); }
  rescatTempDir home;
  deepTreeCleanup cleanup{home};
};

// 40 levels and a last file whose path is the longest the entry buffer
// holds: listed, generated, stored and served whole, every path over twice
// what the system takes in one call.
TEST_F(DeepTreeTest, EveryFileOfADeepTreeIsEmbeddedWhole) {
  const std::vector<rescatTreeFile> files = buildDeepTree(home, 40, 8191);
  ASSERT_EQ(files.back().name.size(), 8191u);

  const rescatRunResult listed = runIn(home, {"-d", DEEP_LIST});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, listingOf(files));
  EXPECT_EQ(listed.err, "");

  const rescatRunResult generated = runIn(home, {"-c", DEEP_LIST});
  ASSERT_EQ(generated.status, 0) << generated.out << generated.err;
  const rescatTempDir build;
  const fs::path library = rescatCompileLibrary(build, RESCAT_C_COMPILER, "", generated.out);
  ASSERT_FALSE(HasFailure());

  const rescatRunResult stored = runIn(home, {"-s", library.string(), DEEP_LIST});
  EXPECT_EQ(stored.status, 0) << stored.out << stored.err;
  EXPECT_NE(stored.out.find("File=41"), std::string::npos) << stored.out;

  // Every record's name as the library gives it, and the contents of the
  // shallowest, a middle and the two deepest files by name (one command
  // line cannot carry all 41 names).
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  const std::vector<rescatTreeFile> asked = {files[0], files[20], files[39], files[40]};
  std::vector<std::string> names;
  for (const rescatTreeFile& file : asked) {
    names.push_back(file.name);
  }
  const rescatShellResult loaded = rescatRunLoader(library, "vtxei", names);
  EXPECT_EQ(loaded.status, 0) << loaded.output.substr(0, 300);
  EXPECT_NE(loaded.output.find("init=0 files=41 "), std::string::npos);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_NE(loaded.output.find("file " + std::to_string(i) + ": " + files[i].name + "\n"),
              std::string::npos)
        << "no record named " << files[i].name.size() << " bytes";
  }
  for (const rescatTreeFile& file : asked) {
    std::string hex;
    for (unsigned char c : file.bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", c);
      hex += two;
    }
    EXPECT_NE(loaded.output.find(file.name + ": " + std::to_string(file.bytes.size()) + " " + hex),
              std::string::npos)
        << "not served: " << file.name.size() << " bytes";
  }
}

// One byte past the entry buffer, a file or a directory level, stops every
// build mode: a skipped file would leave the library without it.
TEST_F(DeepTreeTest, APathOneByteTooLongStopsEveryMode) {
  struct deepCase {
    const char* name;
    int levels;
    std::size_t lastLength;
  };
  const deepCase cases[] = {
      {"a file of 8192 bytes", 40, 8192},
      {"45 levels of 200-byte names", 45, 0},
  };
  for (const deepCase& c : cases) {
    SCOPED_TRACE(c.name);
    rescatShell("rm -rf " + rescatShellQuote((home.path / "d").string()));
    buildDeepTree(home, c.levels, c.lastLength);
    for (const char* mode : {"-d", "-c"}) {
      SCOPED_TRACE(mode);
      const rescatRunResult run = runIn(home, {mode, DEEP_LIST});
      EXPECT_EQ(run.status, 1);
      const std::string messages = run.out + run.err;
      EXPECT_EQ(messages.rfind(TOO_LONG, 0), 0u) << messages.substr(0, 200);
    }
  }
}

// A POSIX name may hold a backslash; the image and the host read it as a
// separator, so the record would name one file and hold another's bytes.
TEST(BackslashNameTest, ANameWithABackslashStopsEveryModeAndLeavesTheLibrary) {
  const rescatTempDir home;
  writeZoneFiles(home);
  home.write("m/a.msb", "first");
  home.write("m/back/slash.msb", "other");
  const rescatRunResult generated = runIn(home, {"-c", "m/"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const rescatTempDir build;
  const fs::path library = rescatCompileLibrary(build, RESCAT_C_COMPILER, "", generated.out);
  ASSERT_FALSE(HasFailure());
  const std::string before = rescatReadFile(library);
  home.write("m/back\\slash.msb", "REAL!");

  const std::string message =
      "Error: The file name m/back\\slash.msb holds a backslash, which rescat reads as a "
      "separator; rename the file\n";
  const rescatRunResult listed = runIn(home, {"-d", "m/"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, message);
  const rescatRunResult created = runIn(home, {"-c", "m/"});
  EXPECT_EQ(created.status, 1);
  EXPECT_EQ(created.out + created.err, message);
  const rescatRunResult stored = runIn(home, {"-s", library.string(), "m/"});
  EXPECT_EQ(stored.status, 1);
  EXPECT_EQ(stored.out, message);
  EXPECT_EQ(rescatReadFile(library), before);
}

// The walk reads a name's status at the path the host makes of it, '\'
// turned into '/': when nothing is there, the name was once passed over as
// vanished, and its file (or the directory with everything in it) left the
// library with status 0.  Every shape stops every mode, whatever is at the
// rewritten path.
TEST(BackslashNameTest, EveryShapeStopsEveryModeWhetherOrNotTheRewrittenPathExists) {
  struct shape {
    const char* file;   // what the tree holds beside m/ok.msb
    const char* named;  // the name the message shows
  };
  const shape shapes[] = {
      {"m/b\\s.msb", "m/b\\s.msb"},
      {"m/d\\d/x.msb", "m/d\\d"},
      {"m/end\\/x.msb", "m/end\\"},
      {"m/deep/er/b\\s.msb", "m/deep/er/b\\s.msb"},
  };
  for (const shape& c : shapes) {
    SCOPED_TRACE(c.file);
    const rescatTempDir home;
    writeZoneFiles(home);
    home.write("m/ok.msb", "ok");
    home.write("m/deep/er/fine.msb", "fine");
    const rescatRunResult generated = runIn(home, {"-c", "m/", ".msb"});
    ASSERT_EQ(generated.status, 0) << generated.err;
    const rescatTempDir build;
    const fs::path library = rescatCompileLibrary(build, RESCAT_C_COMPILER, "", generated.out);
    ASSERT_FALSE(HasFailure());
    const rescatRunResult first = runIn(home, {"-s", library.string(), "m/", ".msb"});
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string before = rescatReadFile(library);
    home.write(c.file, "lost");

    const std::string message = std::string("Error: The file name ") + c.named +
                                " holds a backslash, which rescat reads as a separator; rename "
                                "the file\n";
    const std::vector<std::pair<std::string, std::string>> strictness[] = {
        {{"ZENTRA_HOME", home.path.string()}},
        {{"ZENTRA_HOME", home.path.string()}, {"RESCAT_STRICT", "1"}},
    };
    for (const auto& env : strictness) {
      SCOPED_TRACE(env.size() > 1 ? "strict" : "classic");
      const rescatRunResult listed = rescatRunBinary({"-d", "m/", ".msb"}, home.path, env);
      EXPECT_EQ(listed.status, 1);
      EXPECT_EQ(listed.out, message);
      const rescatRunResult created = rescatRunBinary({"-c", "m/", ".msb"}, home.path, env);
      EXPECT_EQ(created.status, 1);
      EXPECT_EQ(created.out, "");
      EXPECT_EQ(created.err, message);
      const rescatRunResult stored =
          rescatRunBinary({"-s", library.string(), "m/", ".msb"}, home.path, env);
      EXPECT_EQ(stored.status, 1);
      EXPECT_EQ(stored.out, message);
      EXPECT_EQ(rescatReadFile(library), before);
      // check cannot tell: the tree holds a file that no library can.
      const rescatRunResult checked =
          rescatRunInspect({"check", library.string(), "m/", ".msb"}, home.path, env);
      EXPECT_EQ(checked.status, 2);
      EXPECT_NE(checked.err.find(message), std::string::npos) << checked.err;
    }
  }
}

}  // namespace
