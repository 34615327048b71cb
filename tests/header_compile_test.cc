// The accessors as the programs that link a stored library call them,
// declared by the header that `rescat -c` writes beside the source: a C++
// program in every standard from C++98 to C++23, by each C++ compiler, that
// passes string literals; and a C reader built with AddressSanitizer and
// UndefinedBehaviorSanitizer, as the library is, that reads every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/library_bytes.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/c_build.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DIRECTORY_LIST = "data\\*.msb zencore/zoneinfo";
constexpr std::string_view EXTENSIONS = ".msb .dat";

// A library that `rescat -c` with RESCAT_HEADER, the compiler and `rescat -s`
// made for the tree in home, with the prefix zz; zz.h lies beside it in dir.
// Check HasFailure() before using it.
fs::path storedLibrary(const rescatTempDir& home, const rescatTempDir& dir,
                       const std::string& compiler, const std::string& level) {
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ZENTRA_HOME", home.path.string()}, {"RESCAT_HEADER", (dir.path / "zz.h").string()}};
  const rescatRunResult generated = rescatRunBinary(
      {"-c", std::string(DIRECTORY_LIST), std::string(EXTENSIONS), "zz"}, home.path, env);
  EXPECT_EQ(generated.status, 0) << generated.err;
  const fs::path library = rescatCompileLibrary(dir, compiler, level, generated.out);
  const rescatRunResult stored = rescatRunBinary(
      {"-s", library.string(), std::string(DIRECTORY_LIST), std::string(EXTENSIONS)}, home.path,
      env);
  EXPECT_EQ(stored.status, 0) << stored.out;
  return library;
}

// The command that links program from sources (and objects) against
// library, the client stand-in and, with the header, dir's zz.h.
std::string linkCommand(const std::string& compiler, const std::vector<std::string>& flags,
                        const std::vector<fs::path>& sources, const fs::path& library,
                        const fs::path& program) {
  std::string command = rescatShellQuote(compiler);
  for (const std::string& flag : flags) {
    rescatAppendWord(command, flag);
  }
  for (const fs::path& include : {library.parent_path(), rescatClientInclude()}) {
    rescatAppendWord(command, "-I" + include.string());
  }
  rescatAppendWord(command, "-o");
  rescatAppendWord(command, program.string());
  for (const fs::path& source : sources) {
    rescatAppendWord(command, source.string());
  }
  for (const std::string& word : {library.string(), rescatClientLibrary().string(),
                                  "-Wl,-rpath," + library.parent_path().string(),
                                  "-Wl,-rpath," + rescatClientLibrary().parent_path().string()}) {
    rescatAppendWord(command, word);
  }
  return command;
}

// --- C++ -----------------------------------------------------------------

// Text files only, so that the program prints them as they are.
const std::vector<rescatTreeFile> TEXT_TREE = {
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\bb.msb", "data/bb.msb", "0123456789abc"},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", "large zone"},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};

// Valid C++98 and every standard after it; no null pointer constant, no
// cast but the one from bytes to text.
constexpr std::string_view CXX_PROGRAM = R"(#include "zz.h"
#include <cstdio>

namespace {

void show(const char* asked) {
  ub4 size = 0;
  const ub1* bytes = zzGetFileBuffer(asked, &size);
  if (!bytes) {
    std::printf("%s: missing\n", asked);
    return;
  }
  std::printf("%s: %u %.*s\n", asked, size, static_cast<int>(size),
              reinterpret_cast<const char*>(bytes));
}

}  // namespace

int main() {
  int nothing = 0;
  dvoid* context = &nothing;
  dvoid* args[1] = {context};
  if (zzInit(context, context, 0, 0, args) != VTX_SUCCESS) {
    std::puts("init failed");
    return 1;
  }
  for (ub4 i = 0; i < zzGetNumFiles(); ++i) {
    show(zzGetFileName(i));
  }
  show("data\\a.msb");
  show("DATA\\BB.MSB");
  show("data\\none.msb");
  return 0;
}
)";

const std::vector<rescatCCompiler>& cxxCompilers() {
  static const std::vector<rescatCCompiler> compilers = {{"cmake", RESCAT_CXX_COMPILER},
                                                         {"gxx", "g++"},
                                                         {"clangxx", "clang++"},
                                                         {"clangxx19", "clang++-19"}};
  return compilers;
}

const std::vector<rescatCLevel>& cxxLevels() {
  static const std::vector<rescatCLevel> levels = {
      {"cxx98", "-std=c++98"}, {"cxx11", "-std=c++11"}, {"cxx14", "-std=c++14"},
      {"cxx17", "-std=c++17"}, {"cxx20", "-std=c++20"}, {"cxx23", "-std=c++23"}};
  return levels;
}

// The warnings of C++ projects that build with -Werror: those of C that C++
// has, and the casts and null pointers of C++; -Wuseless-cast where the
// compiler knows it.
std::vector<std::string> cxxWarnings(const std::string& compiler) {
  std::vector<std::string> flags = {"-Wall",
                                    "-Wextra",
                                    "-Wpedantic",
                                    "-Werror",
                                    "-Wmissing-declarations",
                                    "-Wcast-qual",
                                    "-Wcast-align",
                                    "-Wconversion",
                                    "-Wsign-conversion",
                                    "-Wshadow",
                                    "-Wundef",
                                    "-Wredundant-decls",
                                    "-Wold-style-cast",
                                    "-Wzero-as-null-pointer-constant"};
  if (rescatCompilerTakes(compiler, "-Wuseless-cast", true)) {
    flags.push_back("-Wuseless-cast");
  }
  return flags;
}

class CxxHeaderMatrixTest
    : public testing::TestWithParam<std::tuple<rescatCCompiler, rescatCLevel>> {};

TEST_P(CxxHeaderMatrixTest, CallsTheAccessorsWithStringLiterals) {
  const auto& [compiler, level] = GetParam();
  if (!rescatHaveProgram(compiler.program)) {
    GTEST_SKIP() << compiler.program << " not found";
  }
  const rescatTempDir home;
  rescatWriteTree(home, TEXT_TREE);
  const rescatTempDir dir;
  const fs::path library = storedLibrary(home, dir, RESCAT_C_COMPILER, "");
  ASSERT_FALSE(HasFailure());

  const fs::path source = dir.write("program.cc", CXX_PROGRAM);
  std::vector<std::string> flags = cxxWarnings(compiler.program);
  for (const std::string& flag : rescatLevelFlags(compiler.program, level.flag)) {
    flags.push_back(flag);
  }
  const fs::path program = dir.path / "program";
  const rescatShellResult built =
      rescatShell(linkCommand(compiler.program, flags, {source}, library, program));
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(built.output, "");

  const rescatShellResult ran = rescatShell(rescatShellQuote(program.string()));
  EXPECT_EQ(ran.status, 0);
  std::string expected;
  for (const rescatTreeFile& file : TEXT_TREE) {
    expected += file.name + ": " + std::to_string(file.bytes.size()) + " " + file.bytes + "\n";
  }
  expected +=
      "data\\a.msb: 5 hello\n"
      "DATA\\BB.MSB: 13 0123456789abc\n"
      "data\\none.msb: missing\n";
  EXPECT_EQ(ran.output, expected);
}

INSTANTIATE_TEST_SUITE_P(EachCompilerAndStandard, CxxHeaderMatrixTest,
                         testing::Combine(testing::ValuesIn(cxxCompilers()),
                                          testing::ValuesIn(cxxLevels())),
                         [](const testing::TestParamInfo<CxxHeaderMatrixTest::ParamType>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// --- The sanitized reader ------------------------------------------------

// In image order; padding after most names and files, an empty file, and a
// file of more than one copy chunk whose bytes run through every value.
const std::vector<rescatTreeFile> TREE = {
    {"data\\_c.msb", "data/_c.msb", "x"},
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\B.msb", "data/B.msb", "capital B fil"},
    {"data\\big.msb", "data/big.msb", rescatPatterned(5000, 1)},
    {"data\\empty.msb", "data/empty.msb", ""},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};

// Every file by the name GetFileName gives, by that name in upper case and
// through the client's VTXGetFile, which calls the accessor through the
// client's callback type; then a name the library does not hold and the
// record after the last.  C99, declarations first, for -Weverything.
constexpr std::string_view READER = R"(#include <stdio.h>
#include <string.h>

#include "zz.h"

/* name with a-z as A-Z into out (room bytes); 0 when it does not fit. */
static int upper(const char *name, char *out, size_t room) {
  size_t i;
  size_t length = strlen(name);
  if (length >= room) {
    return 0;
  }
  for (i = 0; i <= length; ++i) {
    char c = name[i];
    out[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  }
  return 1;
}

int main(void) {
  ub4 count;
  ub4 i;
  ub4 size = 0;
  if (zzInit(NULL, NULL, 0, 0, NULL) != VTX_SUCCESS) {
    puts("init failed");
    return 1;
  }
  count = zzGetNumFiles();
  printf("files=%u small=%s large=%s\n", count, (const char *)VTXGetTzFileName(1),
         (const char *)VTXGetTzFileName(2));
  for (i = 0; i < count; ++i) {
    const char *name = zzGetFileName(i);
    char asked[256];
    ub4 upperSize = 0;
    ub4 clientSize = 0;
    ub4 at;
    const ub1 *bytes;
    const ub1 *upperBytes;
    const ub1 *clientBytes;
    size = 0;
    bytes = zzGetFileBuffer(name, &size);
    if (!upper(name, asked, sizeof asked)) {
      return 2;
    }
    upperBytes = zzGetFileBuffer(asked, &upperSize);
    clientBytes = VTXGetFile(name, &clientSize);
    printf("%s: %u ", name, size);
    for (at = 0; at < size; ++at) {
      printf("%02x", (unsigned)bytes[at]);
    }
    printf(" %s\n", upperBytes == bytes && upperSize == size && clientBytes == bytes &&
                            clientSize == size
                        ? "alike"
                        : "differs");
  }
  size = 0;
  printf("data\\none.msb: %s\n", zzGetFileBuffer("data\\none.msb", &size) == NULL ? "none" : "found");
  printf("record %u: %s\n", count, zzGetFileName(count) == NULL ? "none" : "a name");
  return 0;
}
)";

// Whether compiler links a C program with flags.
bool linksWith(const std::string& compiler, const std::string& flags) {
  const rescatTempDir dir;
  const fs::path source = dir.write("probe.c", "int main(void) { return 0; }\n");
  return rescatShell(rescatShellQuote(compiler) + " " + flags + " -o " +
                     rescatShellQuote((dir.path / "probe").string()) + " " +
                     rescatShellQuote(source.string()))
             .status == 0;
}

constexpr std::string_view SANITIZERS =
    "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g";
// Without the runtimes (clang-19 as Debian installs it), undefined behaviour
// still stops the program: a trap needs no runtime.
constexpr std::string_view TRAPS = "-fsanitize=undefined -fsanitize-trap=undefined -g";

class SanitizedReaderTest : public testing::TestWithParam<rescatCCompiler> {};

TEST_P(SanitizedReaderTest, ReadsEveryFileOfAStoredLibrary) {
  const rescatCCompiler& compiler = GetParam();
  if (!rescatHaveProgram(compiler.program)) {
    GTEST_SKIP() << compiler.program << " not found";
  }
  std::string sanitizers(SANITIZERS);
  if (!linksWith(compiler.program, sanitizers)) {
    if (!linksWith(compiler.program, std::string(TRAPS))) {
      GTEST_SKIP() << compiler.program << " links no sanitized program";
    }
    std::cout << "[   NOTE   ] " << compiler.program
              << " has no sanitizer runtimes: undefined behaviour traps, without "
                 "AddressSanitizer\n";
    sanitizers = TRAPS;
  }
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const fs::path library = storedLibrary(home, dir, compiler.program, sanitizers);
  ASSERT_FALSE(HasFailure());

  // The client stand-in compiled into the reader with the same sanitizers,
  // so that its calls through the callback type are checked too; the
  // reader's definitions stand for libvtx's in the library as well.
  const fs::path client = dir.path / "client.o";
  const rescatShellResult clientBuilt = rescatShell(
      rescatShellQuote(compiler.program) + " -Wall -Wextra -Werror " + sanitizers + " -I" +
      rescatShellQuote(rescatClientInclude().string()) + " -c -o " +
      rescatShellQuote(client.string()) + " " +
      rescatShellQuote((fs::path(RESCAT_SOURCE_DIR) / "src" / "client" / "vtx_client.c").string()));
  ASSERT_EQ(clientBuilt.status, 0) << clientBuilt.output;

  const fs::path source = dir.write("reader.c", READER);
  std::vector<std::string> flags = {"-Wall", "-Wextra", "-rdynamic"};
  for (const std::string& flag : rescatWarningFlags(compiler.program, rescatWarnings::everything)) {
    flags.push_back(flag);
  }
  for (const std::string& flag : rescatLevelFlags(compiler.program, sanitizers)) {
    flags.push_back(flag);
  }
  const fs::path reader = dir.path / "reader";
  const rescatShellResult built =
      rescatShell(linkCommand(compiler.program, flags, {source, client}, library, reader));
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(built.output, "");

  const rescatShellResult ran = rescatShell(rescatShellQuote(reader.string()));
  EXPECT_EQ(ran.status, 0);
  std::string expected =
      "files=" + std::to_string(TREE.size()) + " small=tzsmall.dat large=tzlarge.dat\n";
  for (const rescatTreeFile& file : TREE) {
    expected += file.name + ": " + std::to_string(file.bytes.size()) + " " +
                rescatHexBytes(file.bytes) + " alike\n";
  }
  expected += "data\\none.msb: none\nrecord " + std::to_string(TREE.size()) + ": none\n";
  EXPECT_EQ(ran.output, expected);
}

INSTANTIATE_TEST_SUITE_P(EachCompiler, SanitizedReaderTest, testing::ValuesIn(rescatCCompilers()),
                         [](const testing::TestParamInfo<rescatCCompiler>& info) {
                           return info.param.name;
                         });

}  // namespace
