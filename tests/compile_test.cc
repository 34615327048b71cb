// The generated source as the build uses it: `rescat -c` on a real tree,
// compiled by each C compiler at each language level into a shared library
// against vtx.h and the client stand-in, then the image inside the library
// file and the accessors as a loading program sees them.  Also the stand-in's
// own services, in this process.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/host_version.h"
#include "image/layout.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/library_file.h"
#include "vtx.h"

namespace fs = std::filesystem;

namespace {

// The names' total and most sizes are no multiple of 8, so padding counts.
const std::vector<rescatTreeFile> TREE_FILES = {
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\bb.msb", "data/bb.msb", "0123456789abc"},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
};
constexpr std::string_view DIRECTORY_LIST = "data\\*.msb zencore/zoneinfo";
constexpr std::string_view EXTENSIONS = ".msb .dat";

// The product home, which is also the directory rescat runs in; one for all.
const rescatTempDir& productHome() {
  static const rescatTempDir home;
  static const bool filled = [] {
    rescatWriteTree(home, TREE_FILES);
    return true;
  }();
  (void)filled;
  return home;
}

std::uint32_t expectedArraySize() {
  rescatImageTotals totals;
  for (const rescatTreeFile& file : TREE_FILES) {
    rescatCountFile(totals, file.name.size(), file.bytes.size());
  }
  return static_cast<std::uint32_t>(rescatTotalBytes(totals) / 4);
}

// `rescat -c` on the tree; extra are the arguments after the extension list,
// header the file for RESCAT_HEADER (none when empty).
rescatRunResult generate(const std::vector<std::string>& extra = {},
                         const std::string& header = "") {
  std::vector<std::string> args = {"-c", std::string(DIRECTORY_LIST), std::string(EXTENSIONS)};
  args.insert(args.end(), extra.begin(), extra.end());
  const fs::path home = productHome().path;
  std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", home.string()}};
  if (!header.empty()) {
    env.emplace_back("RESCAT_HEADER", header);
  }
  return rescatRunBinary(args, home, env);
}

// `rescat -s` of the tree into library: the accessors serve only a stored
// image.
void storeTree(const fs::path& library) {
  const fs::path home = productHome().path;
  const rescatRunResult stored = rescatRunBinary(
      {"-s", library.string(), std::string(DIRECTORY_LIST), std::string(EXTENSIONS)}, home,
      {{"ZENTRA_HOME", home.string()}});
  EXPECT_EQ(stored.status, 0) << stored.out;
}

// The value of the `#define macro <number>` line of source.
std::optional<std::uint32_t> definedValue(const std::string& source, const std::string& macro) {
  const std::string head = "\n#define " + macro + " ";
  const std::size_t at = source.find(head);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream rest(source.substr(at + head.size()));
  std::uint32_t value = 0;
  if (!(rest >> value)) {
    return std::nullopt;
  }
  return value;
}

// The size that `nm -S` gives the symbol name in library, if it lists one.
std::optional<std::uint64_t> symbolSize(const fs::path& library, const std::string& name) {
  const rescatShellResult listed = rescatShell("nm -S " + rescatShellQuote(library.string()));
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, size, type, symbol;
    if (fields >> address >> size >> type >> symbol && symbol == name) {
      return std::stoull(size, nullptr, 16);
    }
  }
  return std::nullopt;
}

// The freshly compiled library holds the array of source exactly once: the
// marker, the header the tree implies, zeros to its end, and nothing more.
void expectFreshImage(const fs::path& library, const std::string& prefix,
                      const std::string& source) {
  const std::uint32_t files = static_cast<std::uint32_t>(TREE_FILES.size());
  const std::uint32_t words = expectedArraySize();
  EXPECT_EQ(definedValue(source, prefix + "_VSNNUM"), hostLibVersion());
  EXPECT_EQ(definedValue(source, prefix + "_NUMFILES"), files);
  EXPECT_EQ(definedValue(source, prefix + "_ARRSIZE"), words);

  const std::string bytes = rescatReadFile(library);
  const rescatMarkerHits marker = rescatMarkerIn(bytes);
  ASSERT_EQ(marker.count, 1);
  const std::size_t end = marker.first + 4 * std::size_t{words};
  ASSERT_LE(end, bytes.size()) << "the array runs past the end of the file";
  EXPECT_EQ(rescatHeaderWord(bytes, marker.first, RESCAT_HDR_CREATE_VERSION), hostLibVersion());
  EXPECT_EQ(rescatHeaderWord(bytes, marker.first, RESCAT_HDR_STORE_VERSION), 0u);
  EXPECT_EQ(rescatHeaderWord(bytes, marker.first, RESCAT_HDR_NUMFILES), files);
  EXPECT_EQ(rescatHeaderWord(bytes, marker.first, RESCAT_HDR_ARRSIZE), words);
  const std::string_view rest = std::string_view(bytes).substr(marker.first + RESCAT_SRC_OFF,
                                                               end - marker.first - RESCAT_SRC_OFF);
  EXPECT_EQ(rest.find_first_not_of('\0'), std::string_view::npos) << "the array is not all zero";

  if (!rescatHaveProgram("nm")) {
    std::cout << "[   NOTE   ] nm not found: the array's symbol size is not checked\n";
    return;
  }
  EXPECT_EQ(symbolSize(library, prefix + "FileBuffer"), 4 * std::uint64_t{words});
}

const std::string LOADED_REPORT = "init=0 files=4 small=tzsmall.dat large=tzlarge.dat\n";
// What the loader says of a library that was never stored: Init refuses
// before registering, so the client library knows no names.
const std::string UNSTORED_REPORT = "init=-1 files=4 small=(none) large=(none)\n";

class CompileMatrixTest : public testing::TestWithParam<std::tuple<rescatCCompiler, rescatCLevel>> {
};

TEST_P(CompileMatrixTest, CompilesIntoALibraryThatLoads) {
  const auto& [compiler, level] = GetParam();
  if (!rescatHaveProgram(compiler.program)) {
    GTEST_SKIP() << compiler.program << " not found";
  }
  const rescatTempDir dir;
  const rescatRunResult generated = generate({}, (dir.path / "vtxei.h").string());
  ASSERT_EQ(generated.status, 0) << generated.out;
  ASSERT_EQ(generated.err, "");

  const fs::path library = rescatCompileLibrary(dir, compiler.program, level.flag, generated.out);
  ASSERT_FALSE(HasFailure());
  expectFreshImage(library, "vtxei", generated.out);
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output, UNSTORED_REPORT);
  storeTree(library);
  const rescatShellResult loaded = rescatRunLoader(library, "vtxei");
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.output, LOADED_REPORT);

  // The accessors' header, in a C file that never calls stricmp, warns about
  // nothing at the same warnings: names go in and come out as char strings.
  const fs::path plain = dir.write("plain.c", R"(#include "vtxei.h"

int found(void);
int found(void) {
  ub4 size = 0;
  const char *name = vtxeiGetFileName(0);
  if (name == NULL || vtxeiGetFileBuffer(name, &size) == NULL) {
    return VTX_ERROR;
  }
  size = 0;
  return vtxeiGetFileBuffer("DATA\\A.MSB", &size) != NULL ? VTX_SUCCESS : VTX_ERROR;
}
)");
  std::vector<std::string> flags = {"-shared", "-fPIC"};
  for (const std::string& flag : rescatWarningFlags(compiler.program, rescatWarnings::everything)) {
    flags.push_back(flag);
  }
  for (const std::string& flag : rescatLevelFlags(compiler.program, level.flag)) {
    flags.push_back(flag);
  }
  const rescatShellResult header =
      rescatCompileC(compiler.program, flags, plain, dir.path / "libplain.so");
  EXPECT_EQ(header.status, 0) << header.output;
  EXPECT_EQ(header.output, "");
}

INSTANTIATE_TEST_SUITE_P(EachCompilerAndLevel, CompileMatrixTest,
                         testing::Combine(testing::ValuesIn(rescatCCompilers()),
                                          testing::ValuesIn(rescatCLevels())),
                         [](const testing::TestParamInfo<CompileMatrixTest::ParamType>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

TEST(CompileTest, PrefixNamesTheArrayAndTheAccessors) {
  struct prefixCase {
    std::vector<std::string> extra;  // after the extension list
    std::string prefix;
  };
  const std::vector<prefixCase> cases = {
      {{}, "vtxei"}, {{"zz_lib"}, "zz_lib"}, {{"", "ignored"}, ""}};
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  for (const prefixCase& c : cases) {
    SCOPED_TRACE("prefix \"" + c.prefix + "\"");
    const rescatRunResult generated = generate(c.extra);
    ASSERT_EQ(generated.status, 0) << generated.out;
    const rescatTempDir dir;
    // An empty prefix makes names such as _NUMFILES, which C reserves and
    // -Weverything says so.
    const fs::path library = rescatCompileLibrary(
        dir, RESCAT_C_COMPILER, "", generated.out,
        c.prefix.empty() ? rescatWarnings::strict : rescatWarnings::everything);
    ASSERT_FALSE(testing::Test::HasFailure());
    expectFreshImage(library, c.prefix, generated.out);
    storeTree(library);
    EXPECT_EQ(rescatRunLoader(library, c.prefix).output, LOADED_REPORT);
  }
}

// A C++ program that includes the header -c wrote beside the source calls
// the accessors of a library built with hidden visibility by their
// declared names, and reads every stored file through them.
TEST(CompileTest, ACppProgramIncludesTheHeaderAndReadsTheFiles) {
  const rescatTempDir dir;
  const fs::path home = productHome().path;
  const std::string header = (dir.path / "zz.h").string();
  const std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", home.string()},
                                                                {"RESCAT_HEADER", header}};
  const rescatRunResult generated = rescatRunBinary(
      {"-c", std::string(DIRECTORY_LIST), std::string(EXTENSIONS), "zz"}, home, env);
  ASSERT_EQ(generated.status, 0) << generated.err;
  ASSERT_TRUE(fs::exists(header));
  EXPECT_FALSE(fs::exists(header + ".tmp"));
  const fs::path library =
      rescatCompileLibrary(dir, RESCAT_C_COMPILER, "-fvisibility=hidden", generated.out);
  ASSERT_FALSE(testing::Test::HasFailure());
  const rescatRunResult stored = rescatRunBinary(
      {"-s", library.string(), std::string(DIRECTORY_LIST), std::string(EXTENSIONS)}, home, env);
  ASSERT_EQ(stored.status, 0) << stored.out;

  const fs::path program = dir.write("program.cc", R"(#include "zz.h"
#include <cstdio>

int main() {
  if (zzInit(nullptr, nullptr, 0, 0, nullptr) != VTX_SUCCESS) {
    std::puts("init failed");
    return 1;
  }
  for (ub4 i = 0; i < zzGetNumFiles(); ++i) {
    const char* name = zzGetFileName(i);
    ub4 size = 0;
    const ub1* bytes = zzGetFileBuffer(name, &size);
    std::printf("%s %u %.*s\n", name, size, static_cast<int>(size),
                reinterpret_cast<const char*>(bytes));
  }
  return 0;
}
)");
  const fs::path built = dir.path / "program";
  std::string command = rescatShellQuote(RESCAT_CXX_COMPILER) +
                        " -std=c++20 -Wall -Wextra -Wpedantic -Werror -I" +
                        rescatShellQuote(dir.path.string()) + " -I" +
                        rescatShellQuote(rescatClientInclude().string()) + " -o " +
                        rescatShellQuote(built.string()) + " " + rescatShellQuote(program.string());
  for (const std::string& word :
       {library.string(), rescatClientLibrary().string(), "-Wl,-rpath," + dir.path.string(),
        "-Wl,-rpath," + rescatClientLibrary().parent_path().string()}) {
    rescatAppendWord(command, word);
  }
  const rescatShellResult compiled = rescatShell(command);
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  EXPECT_EQ(compiled.output, "");
  const rescatShellResult ran = rescatShell(rescatShellQuote(built.string()));
  EXPECT_EQ(ran.status, 0);
  // In image order.
  EXPECT_EQ(ran.output,
            "data\\a.msb 5 hello\n"
            "data\\bb.msb 13 0123456789abc\n"
            "zencore\\zoneinfo\\tzlarge.dat 40 " +
                std::string(40, 'L') +
                "\n"
                "zencore\\zoneinfo\\tzsmall.dat 10 small zone\n");
}

// RESCAT_HEADER's file: written with the prefix's names, refused where it
// cannot be written (the run fails before its first line), and never left
// behind by a run that fails.
TEST(CompileTest, TheHeaderIsWrittenOnlyByARunThatSucceeds) {
  const rescatTempDir dir;
  const fs::path home = productHome().path;
  const auto run = [&](const std::string& header, const fs::path& zentraHome) {
    return rescatRunBinary({"-c", std::string(DIRECTORY_LIST), std::string(EXTENSIONS), "p_1"},
                           home, {{"ZENTRA_HOME", zentraHome.string()}, {"RESCAT_HEADER", header}});
  };
  const std::string written = (dir.path / "p_1.h").string();
  const rescatRunResult ok = run(written, home);
  ASSERT_EQ(ok.status, 0) << ok.err;
  const std::string text = rescatReadFile(written);
  for (const char* line :
       {"#ifndef RESCAT_H_p_1\n", "#define RESCAT_H_p_1\n", "extern \"C\" {\n",
        "sword p_1Init(dvoid *metaCtx, dvoid *libCtx, ub4 argfmt, sword argc, dvoid *argv[]);\n",
        "void p_1InitSrcOff(void);\n", "ub4 p_1GetNumFiles(void);\n",
        "const char *p_1GetFileName(ub4 i);\n",
        "const ub1 *p_1GetFileBuffer(const char *fname, ub4 *fsize);\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }

  const std::string refused = (dir.path / "no such dir" / "p_1.h").string();
  const rescatRunResult unwritable = run(refused, home);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_TRUE(unwritable.err.starts_with("Error: Cannot write the header " + refused + "\n"))
      << unwritable.err;

  // No time zone files in this home: the run fails after the walk.
  const std::string absent = (dir.path / "absent.h").string();
  const rescatTempDir emptyHome;
  const rescatRunResult failed = run(absent, emptyHome.path);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_FALSE(fs::exists(absent));
  EXPECT_FALSE(fs::exists(absent + ".tmp"));
}

TEST(CompileTest, AFileCountThatDiffersFailsInit) {
  const rescatRunResult generated = generate();
  ASSERT_EQ(generated.status, 0) << generated.out;
  const rescatTempDir dir;
  const fs::path library = rescatCompileLibrary(dir, RESCAT_C_COMPILER, "", generated.out);
  ASSERT_FALSE(testing::Test::HasFailure());
  storeTree(library);
  std::string bytes = rescatReadFile(library);
  const rescatMarkerHits marker = rescatMarkerIn(bytes);
  ASSERT_EQ(marker.count, 1);
  auto* numFiles = reinterpret_cast<std::uint8_t*>(bytes.data() + marker.first + RESCAT_PATLEN +
                                                   4 * RESCAT_HDR_NUMFILES);
  rescatPutWord(numFiles, rescatGetWord(numFiles) + 1);
  const fs::path patched = dir.write("libpatched.so", bytes);

  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(patched, "vtxei").output, UNSTORED_REPORT);
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output, LOADED_REPORT);
}

// An image whose store version is not its create version serves nothing:
// one never stored, one whose store was stopped after it cleared the word
// (the records of the store before still in place), one stored by another
// version.
TEST(CompileTest, AnImageThatIsNotStoredFailsInit) {
  const rescatRunResult generated = generate();
  ASSERT_EQ(generated.status, 0) << generated.out;
  const rescatTempDir dir;
  const fs::path library = rescatCompileLibrary(dir, RESCAT_C_COMPILER, "-O2", generated.out);
  ASSERT_FALSE(testing::Test::HasFailure());
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output, UNSTORED_REPORT);
  storeTree(library);
  const std::string stored = rescatReadFile(library);
  const rescatMarkerHits marker = rescatMarkerIn(stored);
  ASSERT_EQ(marker.count, 1);
  for (const std::uint32_t word : {0u, hostLibVersion() + 1}) {
    std::string bytes = stored;
    auto* storeVersion = reinterpret_cast<std::uint8_t*>(
        bytes.data() + marker.first + RESCAT_PATLEN + 4 * RESCAT_HDR_STORE_VERSION);
    rescatPutWord(storeVersion, word);
    const fs::path patched = dir.write("libpatched.so", bytes);
    EXPECT_EQ(rescatRunLoader(patched, "vtxei").output, UNSTORED_REPORT) << word;
  }
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output, LOADED_REPORT);
}

// A time zone file name is outside input: whatever ZEN_TZFILE holds, the
// compiled library hands out exactly its bytes, and nothing of it reaches
// the compiler as code.
TEST(CompileTest, TimeZoneNamesReachTheLibraryByteForByte) {
  const std::string odd = "my \"zone\" ?\?= ?\?' \x01.dat";
  const rescatTempDir home;
  home.write("zencore/zoneinfo/" + odd, "z");
  home.write("zencore/zoneinfo/tzlarge.dat", "L");
  const rescatRunResult generated = rescatRunBinary(
      {"-c", "none"}, home.path, {{"ZENTRA_HOME", home.path.string()}, {"ZEN_TZFILE", odd}});
  ASSERT_EQ(generated.status, 0) << generated.out;
  const rescatTempDir dir;
  const fs::path library =
      rescatCompileLibrary(dir, RESCAT_C_COMPILER, "-std=c99", generated.out);  // trigraphs on
  ASSERT_FALSE(testing::Test::HasFailure());
  const rescatRunResult stored =
      rescatRunBinary({"-s", library.string(), "none"}, home.path,
                      {{"ZENTRA_HOME", home.path.string()}, {"ZEN_TZFILE", odd}});
  ASSERT_EQ(stored.status, 0) << stored.out;
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  EXPECT_EQ(rescatRunLoader(library, "vtxei").output,
            "init=0 files=0 small=" + odd + " large=tzlarge.dat\n");
}

// Lookups standing in for embedding libraries, each holding one file.
const ub1 FILE_A[] = "contents of a";
const ub1 FILE_B[] = "contents of b";
struct tzNames {
  const zentext* small;
  const zentext* large;
};
const tzNames NAMES_A = {reinterpret_cast<const zentext*>("a-small.dat"),
                         reinterpret_cast<const zentext*>("a-large.dat")};
const tzNames NAMES_B = {reinterpret_cast<const zentext*>("b-small.dat"),
                         reinterpret_cast<const zentext*>("b-large.dat")};
std::vector<ub4> sizeWordsSeen;

const ub1* lookup(zentext* fname, ub4* fsize, const char* held, const ub1* contents, ub4 size,
                  const tzNames& names) {
  sizeWordsSeen.push_back(*fsize);
  if (*fsize != 0) {
    return reinterpret_cast<const ub1*>(&names);
  }
  if (std::string_view(reinterpret_cast<const char*>(fname)) != held) {
    return nullptr;
  }
  *fsize = size;
  return contents;
}
const ub1* lookupA(zentext* fname, ub4* fsize) {
  return lookup(fname, fsize, "a", FILE_A, 13, NAMES_A);
}
const ub1* lookupB(zentext* fname, ub4* fsize) {
  return lookup(fname, fsize, "b", FILE_B, 11, NAMES_B);
}
// Holds the file "a" too, but is asked only after lookupA.
const ub1* lookupAlsoA(zentext* fname, ub4* fsize) {
  return lookup(fname, fsize, "a", FILE_B, 7, NAMES_B);
}

// Distinct lookups that hold nothing, to fill the table.
template <int I>
const ub1* missingLookup(zentext*, ub4*) {
  return nullptr;
}
template <int... I>
std::vector<VTXEnvCallbackType> missingLookups(std::integer_sequence<int, I...>) {
  return {missingLookup<I>...};
}

class ClientStandInTest : public testing::Test {
 protected:
  void SetUp() override {
    VTXReset();
    sizeWordsSeen.clear();
  }
  void TearDown() override { VTXReset(); }

  static sword registerLookup(VTXEnvCallbackType cb) {
    return VTXSharedLibInit(nullptr, nullptr, 0, 0, nullptr, cb);
  }
};

TEST_F(ClientStandInTest, KeepsEachLookupOnceAndRefusesNullOrOverflow) {
  EXPECT_EQ(registerLookup(nullptr), VTX_ERROR);
  EXPECT_EQ(registerLookup(lookupB), VTX_SUCCESS);
  EXPECT_EQ(registerLookup(lookupB), VTX_SUCCESS);
  ub4 size = 99;
  EXPECT_EQ(VTXGetFile("a", &size), nullptr);
  EXPECT_EQ(sizeWordsSeen, std::vector<ub4>{0}) << "the lookup registered twice was asked twice";

  // The table holds 16; a lookup kept already is accepted even when it is full.
  for (VTXEnvCallbackType other : missingLookups(std::make_integer_sequence<int, 15>())) {
    EXPECT_EQ(registerLookup(other), VTX_SUCCESS);
  }
  EXPECT_EQ(registerLookup(lookupB), VTX_SUCCESS);
  EXPECT_EQ(registerLookup(lookupA), VTX_ERROR);

  VTXReset();
  EXPECT_EQ(VTXGetFile("b", &size), nullptr);
  EXPECT_EQ(VTXGetTzFileName(1), nullptr);
}

TEST_F(ClientStandInTest, FirstLookupThatHoldsTheFileAnswers) {
  ASSERT_EQ(registerLookup(lookupA), VTX_SUCCESS);
  ASSERT_EQ(registerLookup(lookupAlsoA), VTX_SUCCESS);
  ASSERT_EQ(registerLookup(lookupB), VTX_SUCCESS);

  ub4 size = 0;
  EXPECT_EQ(VTXGetFile("a", &size), FILE_A);
  EXPECT_EQ(size, 13u);
  // The size word left by one answer must not reach the next lookup as a
  // request for the time zone names.
  size = 5;
  EXPECT_EQ(VTXGetFile("b", &size), FILE_B);
  EXPECT_EQ(size, 11u);
  size = 5;
  EXPECT_EQ(VTXGetFile("c", &size), nullptr);
  EXPECT_EQ(size, 5u) << "a miss leaves the size alone";
  EXPECT_EQ(VTXGetFile("b", nullptr), FILE_B);
  for (ub4 word : sizeWordsSeen) {
    EXPECT_EQ(word, 0u);
  }
}

TEST_F(ClientStandInTest, TimeZoneNamesComeFromTheFirstLookup) {
  EXPECT_EQ(VTXGetTzFileName(1), nullptr);
  ASSERT_EQ(registerLookup(lookupA), VTX_SUCCESS);
  ASSERT_EQ(registerLookup(lookupB), VTX_SUCCESS);
  EXPECT_EQ(VTXGetTzFileName(1), NAMES_A.small);
  EXPECT_EQ(VTXGetTzFileName(2), NAMES_A.large);
  EXPECT_EQ(VTXGetTzFileName(0), nullptr);
  EXPECT_EQ(VTXGetTzFileName(3), nullptr);
  for (ub4 word : sizeWordsSeen) {
    EXPECT_NE(word, 0u);
  }
}

TEST(ClientHeaderTest, StricmpFoldsOnlyAsciiCapitalsAndComparesUnsigned) {
  struct compareCase {
    const char* a;
    const char* b;
    int sign;
  };
  const compareCase cases[] = {
      {"data\\A.MSB", "data\\a.msb", 0},
      {"ab", "abc", -1},  // a name that begins a longer one comes first
      {"a", "B", -1},
      {"Z", "a", 1},
      {"A", "_", 1},         // capitals fold down, so they sort after '_' as 'a' does
      {"\xC4", "\xE4", -1},  // no folding beyond ASCII, whatever the locale
      {"\xE4", "z", 1},      // bytes above 127 are not negative
      {"", "", 0},
  };
  for (const compareCase& c : cases) {
    EXPECT_EQ(rescatSign(stricmp(c.a, c.b)), c.sign) << '"' << c.a << "\" against \"" << c.b << '"';
  }
}

}  // namespace
