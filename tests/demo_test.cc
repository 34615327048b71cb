// The bundled example end to end, the way the demo build runs it: `rescat -c`
// on a copy of examples/data, the source compiled into a library against the
// client stand-in, `rescat -s` into that library, and the example checker
// (examples/check_library.c) loading it and comparing every embedded file
// with the tree.  Also the build scripts' clean-up when the store fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "image/layout.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/c_build.h"

namespace fs = std::filesystem;

namespace {

// What the demo build passes to both phases.
const std::string DEMO_LIST = "mesg/ nls/*.nlb zencore/zoneinfo";
const std::string DEMO_EXTENSIONS = ".msb .nlb .dat";
const std::string PREFIX = "vtxei";

// The files the demo embeds, in the image's order: by byte value.
const std::vector<std::string> DEMO_NAMES = {
    "mesg/vtx.msb",
    "mesg/zen.msb",
    "nls/lang_de.nlb",
    "nls/lang_en.nlb",
    "zencore\\zoneinfo\\tzlarge.dat",
    "zencore\\zoneinfo\\tzsmall.dat",
};

// The file under tree that the embedded name stands for.
fs::path treeFile(const fs::path& tree, std::string name) {
  for (char& c : name) {
    c = c == '\\' ? '/' : c;
  }
  return tree / name;
}

// Replaces the contents of file with bytes.
void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out) << "cannot write " << file;
}

// A copy of the bundled example at dir/data; its path.
fs::path copyExample(const fs::path& dir) {
  const fs::path tree = dir / "data";
  fs::copy(rescatSourceDir() / "examples" / "data", tree, fs::copy_options::recursive);
  return tree;
}

// Runs the demo's two phases over tree, the product home and the working
// directory as in the build: the library generated and compiled at raw, then
// copied to stored and filled.  Empty on success, otherwise what went wrong.
std::string buildAndStore(const fs::path& tree, const fs::path& raw, const fs::path& stored) {
  const std::vector<std::pair<std::string, std::string>> home = {{"ZENTRA_HOME", tree.string()}};
  const rescatRunResult generated = rescatRunBinary({"-c", DEMO_LIST, DEMO_EXTENSIONS}, tree, home);
  if (generated.status != 0) {
    return "rescat -c failed: " + generated.out + generated.err;
  }
  rescatTempDir work;
  const fs::path source = work.write("vtxei.c", generated.out);
  const rescatShellResult compiled =
      rescatCompileC(RESCAT_C_COMPILER, {"-shared", "-fPIC"}, source, raw);
  if (compiled.status != 0) {
    return "the generated source does not compile: " + compiled.output;
  }
  fs::copy_file(raw, stored, fs::copy_options::overwrite_existing);
  const rescatRunResult filled =
      rescatRunBinary({"-s", stored.string(), DEMO_LIST, DEMO_EXTENSIONS}, tree, home);
  if (filled.status != 0) {
    return "rescat -s failed: " + filled.out + filled.err;
  }
  return "";
}

// The checker, built once as the demo builds it: C99, warnings as errors.
struct checkerBuild {
  rescatTempDir dir;
  fs::path program = dir.path / "check_library";
  rescatShellResult build =
      rescatCompileC(RESCAT_C_COMPILER, {"-std=c99", "-pedantic", "-Werror"},
                     rescatSourceDir() / "examples" / "check_library.c", program);
};
const checkerBuild& checker() {
  static const checkerBuild built;
  return built;
}

rescatShellResult runChecker(const std::vector<std::string>& args) {
  std::string command = rescatShellQuote(checker().program.string());
  for (const std::string& arg : args) {
    rescatAppendWord(command, arg);
  }
  return rescatShell(command);
}

// The bundled example built and stored once; the tests work on copies.
struct storedExample {
  rescatTempDir dir;
  fs::path tree = copyExample(dir.path);
  fs::path raw = dir.path / "libraw.so";
  fs::path library = dir.path / "libvtxei.so";
  std::string failure = buildAndStore(tree, raw, library);
};
const storedExample& example() {
  static const storedExample built;
  return built;
}

// A fresh copy of the stored example's tree and libraries for one test.
struct exampleCopy {
  rescatTempDir dir;
  fs::path tree = copyExample(dir.path);
  fs::path raw = dir.path / "libraw.so";
  fs::path library = dir.path / "libvtxei.so";
  exampleCopy() {
    fs::copy_file(example().raw, raw);
    fs::copy_file(example().library, library);
  }
};

// Where the image's marker lies in the bytes of a library file, or npos.
std::size_t markerAt(const std::string& bytes) {
  return bytes.find(
      std::string_view(reinterpret_cast<const char*>(RESCAT_PATTERN_BYTES.data()), RESCAT_PATLEN));
}

// The checker's line for name when the library and tree agree.
std::string agreeingLine(const fs::path& tree, const std::string& name) {
  return "\"" + name + "\", size = " + std::to_string(fs::file_size(treeFile(tree, name))) +
         ": agrees with the tree\n";
}

class DemoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(checker().build.status, 0) << checker().build.output;
    ASSERT_EQ(checker().build.output, "") << "the checker warns";
    ASSERT_EQ(example().failure, "");
  }
};

TEST_F(DemoTest, EveryStoredFileIsNamedSizedAndAgrees) {
  const exampleCopy copy;
  std::string expected;
  for (const std::string& name : DEMO_NAMES) {
    expected += agreeingLine(copy.tree, name);
  }
  expected += "Checked 6 files in " + copy.library.string() + " against " + copy.tree.string() +
              ": all agree.\n";
  const rescatShellResult checked = runChecker({copy.library.string(), PREFIX, copy.tree.string()});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.output, expected);
}

// One file of the library or of the tree changed after storing: the checker
// names that file and what differs, still checks the others, and fails.
TEST_F(DemoTest, AFileThatNoLongerAgreesFailsTheCheck) {
  struct changeCase {
    std::string what;
    std::string name;  // the embedded file that no longer agrees
    std::function<void(const fs::path& file, const fs::path& library)> change;
    std::string verdict;  // its line after the size; {file} is its path in the tree
  };
  const auto flipByte = [](const fs::path& file, std::size_t at) {
    std::string bytes = rescatReadFile(file);
    ASSERT_LT(at, bytes.size());
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    writeFile(file, bytes);
  };
  const std::vector<changeCase> cases = {
      {"the library's copy of the file", "mesg/zen.msb",
       [&](const fs::path& file, const fs::path& library) {
         const std::string bytes = rescatReadFile(library);
         const std::size_t at = bytes.find(rescatReadFile(file), markerAt(bytes));
         ASSERT_NE(at, std::string::npos) << "the library does not hold the file's bytes";
         flipByte(library, at + 5);
       },
       "differs from {file} at byte 5"},
      {"the tree's file, same size", "nls/lang_de.nlb",
       [&](const fs::path& file, const fs::path&) { flipByte(file, 0); },
       "differs from {file} at byte 0"},
      {"the tree's file grew", "zencore\\zoneinfo\\tzlarge.dat",
       [](const fs::path& file, const fs::path&) {
         writeFile(file, rescatReadFile(file) + "more");
       },
       "the tree's file {file} has 75 bytes"},
      {"the tree's file shrank", "mesg/vtx.msb",
       [](const fs::path& file, const fs::path&) {
         writeFile(file, rescatReadFile(file).substr(0, 10));
       },
       "the tree's file {file} has 10 bytes"},
      {"the tree's file is gone", "nls/lang_en.nlb",
       [](const fs::path& file, const fs::path&) { fs::remove(file); },
       "cannot open {file}: No such file or directory"},
  };
  for (const changeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const exampleCopy copy;
    const fs::path file = treeFile(copy.tree, c.name);
    const std::string size = std::to_string(fs::file_size(file));
    c.change(file, copy.library);
    ASSERT_FALSE(HasFatalFailure());

    std::string verdict = c.verdict;
    verdict.replace(verdict.find("{file}"), 6, file.string());
    std::string expected;
    for (const std::string& name : DEMO_NAMES) {
      expected += name == c.name ? "\"" + name + "\", size = " + size + ": " + verdict + "\n"
                                 : agreeingLine(copy.tree, name);
    }
    expected += "Error: 1 of the 6 files in " + copy.library.string() + " do not agree with " +
                copy.tree.string() + "\n";
    const rescatShellResult checked =
        runChecker({copy.library.string(), PREFIX, copy.tree.string()});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.output, expected);
  }
}

// Libraries and command lines the checker cannot accept: each fails with a
// message that says why.
TEST_F(DemoTest, ALibraryThatCannotBeCheckedFails) {
  struct refusalCase {
    std::string what;
    // Prepares copy and gives the checker's arguments.
    std::function<std::vector<std::string>(const exampleCopy& copy)> prepare;
    int status;
    std::vector<std::string> said;  // each in the output; {lib} is the library's path
  };
  const std::vector<refusalCase> cases = {
      // The accessors serve only a stored image.
      {"compiled but never stored",
       [](const exampleCopy& copy) {
         return std::vector<std::string>{copy.raw.string(), PREFIX, copy.tree.string()};
       },
       1,
       {"Error: vtxeiInit of {lib} failed with status -1\n"}},
      {"a header that disagrees with the accessors",
       [](const exampleCopy& copy) {
         std::string bytes = rescatReadFile(copy.library);
         const std::size_t marker = markerAt(bytes);
         EXPECT_NE(marker, std::string::npos);
         auto* numFiles = reinterpret_cast<std::uint8_t*>(bytes.data() + marker + RESCAT_PATLEN +
                                                          4 * RESCAT_HDR_NUMFILES);
         rescatPutWord(numFiles, rescatGetWord(numFiles) + 1);
         writeFile(copy.library, bytes);
         return std::vector<std::string>{copy.library.string(), PREFIX, copy.tree.string()};
       },
       1,
       {"Error: vtxeiInit of {lib} failed with status -1\n"}},
      {"another prefix",
       [](const exampleCopy& copy) {
         return std::vector<std::string>{copy.library.string(), "zz", copy.tree.string()};
       },
       1,
       {"Error: {lib} has no zzInit: ", "Error: {lib} has no zzGetFileName: "}},
      {"not a library",
       [](const exampleCopy& copy) {
         const fs::path text = treeFile(copy.tree, "mesg/vtx.msb");
         return std::vector<std::string>{text.string(), PREFIX, copy.tree.string()};
       },
       1,
       {"Error: cannot load {lib}: "}},
      {"a missing argument",
       [](const exampleCopy& copy) {
         return std::vector<std::string>{copy.library.string(), PREFIX};
       },
       2,
       {"Usage: check_library <library> <prefix> <tree>\n"}},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const exampleCopy copy;
    const std::vector<std::string> args = c.prepare(copy);
    const rescatShellResult checked = runChecker(args);
    EXPECT_EQ(checked.status, c.status);
    for (std::string said : c.said) {
      const std::size_t at = said.find("{lib}");
      if (at != std::string::npos) {
        said.replace(at, 5, args[0]);
      }
      EXPECT_NE(checked.output.find(said), std::string::npos) << "missing \"" << said << "\" in:\n"
                                                              << checked.output;
    }
    EXPECT_EQ(checked.output.find("agrees"), std::string::npos) << checked.output;
  }
}

// A damaged name no longer sorts where the lookup's binary search looks: the
// client library cannot serve that file, and the check says so.
TEST_F(DemoTest, ANameTheLookupCannotFindFailsTheCheck) {
  const exampleCopy copy;
  std::string bytes = rescatReadFile(copy.library);
  const std::size_t at = bytes.find(std::string("mesg/vtx.msb", 13), markerAt(bytes));
  ASSERT_NE(at, std::string::npos) << "the library does not hold the name";
  bytes[at] = 'z';
  writeFile(copy.library, bytes);

  std::string expected = "\"zesg/vtx.msb\": not found in the library\n";
  for (std::size_t i = 1; i < DEMO_NAMES.size(); ++i) {
    expected += agreeingLine(copy.tree, DEMO_NAMES[i]);
  }
  expected += "Error: 1 of the 6 files in " + copy.library.string() + " do not agree with " +
              copy.tree.string() + "\n";
  const rescatShellResult checked = runChecker({copy.library.string(), PREFIX, copy.tree.string()});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.output, expected);
}

// The demo's library is built with rescat_embed, whose steps store through
// cmake/rescat_step.cmake with the library's time kept by rescat
// (RESCAT_LIBRARY_TIME=now), as run here: tool (rescat, or a stand-in)
// stores the example's files into library, its report in output; with
// verify set, rescat-inspect checks the library afterwards.
rescatShellResult storeStep(const fs::path& tree, const fs::path& library, const fs::path& output,
                            const std::string& tool, bool verify) {
  std::string command = "cd " + rescatShellQuote(tree.string()) +
                        " && ZENTRA_HOME=" + rescatShellQuote(tree.string()) +
                        " RESCAT_LIBRARY_TIME=now cmake";
  rescatAppendWord(command, "-DREPORT=" + output.string());
  if (verify) {
    rescatAppendWord(command, "-DCHECK=" + rescatInspectBinary().string());
  }
  command += " -P";
  rescatAppendWord(command, (rescatSourceDir() / "cmake/rescat_step.cmake").string());
  command += " --";
  for (const std::string& word :
       {tool, std::string("-s"), library.string(), DEMO_LIST, DEMO_EXTENSIONS}) {
    rescatAppendWord(command, word);
  }
  return rescatShell(command);
}

// A store that succeeds keeps its report and leaves the library newer than
// the tree; one that fails fails the step with the tool's message and leaves
// the library older than anything a build makes or reads, so that Make and
// Ninja link and store it again.
TEST_F(DemoTest, AStoreThatFailsLeavesTheLibraryOlderThanItsInputs) {
  if (!rescatHaveProgram("cmake")) {
    GTEST_SKIP() << "cmake not found";
  }
  const exampleCopy copy;
  const fs::path output = copy.dir.path / "store.txt";
  const fs::path library = copy.dir.path / "libfresh.so";
  fs::copy_file(copy.raw, library);
  const rescatShellResult stored =
      storeStep(copy.tree, library, output, rescatBinary().string(), false);
  EXPECT_EQ(stored.status, 0) << stored.output;
  EXPECT_NE(rescatReadFile(output).find("Files rsvd = 6\n"), std::string::npos)
      << rescatReadFile(output);
  EXPECT_EQ(runChecker({library.string(), PREFIX, copy.tree.string()}).status, 0);
  EXPECT_GT(fs::last_write_time(library), fs::last_write_time(copy.tree / "mesg"));

  // A seventh file that the create phase did not reserve room for.
  writeFile(copy.tree / "mesg" / "late.msb", "late");
  const rescatShellResult failed =
      storeStep(copy.tree, library, output, rescatBinary().string(), false);
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.output.find("reserved: 6 storing: 7"), std::string::npos) << failed.output;
  EXPECT_LT(fs::last_write_time(library), fs::last_write_time(copy.tree / "mesg" / "late.msb"));
  EXPECT_LT(fs::last_write_time(library), fs::last_write_time(copy.raw));
}

// VERIFY: after a store, rescat-inspect checks the library against the tree;
// a library that does not hold it fails the step with check's lines and is
// removed.  A stand-in for rescat that stores nothing and says something
// shows it.
TEST_F(DemoTest, TheBuildScriptChecksTheStoredLibrary) {
  if (!rescatHaveProgram("cmake") || !rescatHaveProgram("echo")) {
    GTEST_SKIP() << "cmake or echo not found";
  }
  const exampleCopy copy;
  const fs::path output = copy.dir.path / "store.txt";
  const fs::path library = copy.dir.path / "libfresh.so";
  fs::copy_file(copy.raw, library);
  const rescatShellResult stored =
      storeStep(copy.tree, library, output, rescatBinary().string(), true);
  EXPECT_EQ(stored.status, 0) << stored.output;
  EXPECT_TRUE(fs::exists(library));

  fs::copy_file(copy.raw, library, fs::copy_options::overwrite_existing);
  const rescatShellResult unstored = storeStep(copy.tree, library, output, "echo", true);
  EXPECT_NE(unstored.status, 0);
  // CMake wraps the message's lines: compare with every run of white space
  // as one space.
  const auto flat = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      const bool space = c == ' ' || c == '\n';
      if (!space || (!out.empty() && out.back() != ' ')) {
        out += space ? ' ' : c;
      }
    }
    return out;
  };
  for (const std::string& said :
       {"rescat-inspect: " + library.string() +
            ": the image is not stored: generated, never stored",
        "rescat-inspect check: " + library.string() + " does not hold the tree (status 2)"}) {
    EXPECT_NE(flat(unstored.output).find(flat(said)), std::string::npos) << unstored.output;
  }
  EXPECT_FALSE(fs::exists(library));
}

}  // namespace
