// Building C code from tests: the generated source against the client
// stand-in, compiled into a shared library by each C compiler, and a small
// C program that loads what was built.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kit/shell.h"
#include "kit/temp_dir.h"

// The include directory that holds vtx.h, and the built client stand-in.
std::filesystem::path rescatClientInclude();
std::filesystem::path rescatClientLibrary();

// Compiles the C file source with compiler at -Wall -Wextra plus flags into
// output, against vtx.h and linked with the stand-in, which the result finds
// at run time without help.  flags choose what is built (-shared -fPIC for a
// library, nothing for a program) and the language level.
rescatShellResult rescatCompileC(const std::string& compiler, const std::vector<std::string>& flags,
                                 const std::filesystem::path& source,
                                 const std::filesystem::path& output);

// The words of level for compiler: "-std=c23" is "-std=c2x", and
// "-std=c++23" "-std=c++2b", for a compiler that has no such name yet.
std::vector<std::string> rescatLevelFlags(const std::string& compiler, const std::string& level);

// Whether compiler takes every word of flags for a C file (a C++ file when
// cxx) without a word of its own, a warning included.  Asked once per
// compiler and flags in a test process.
bool rescatCompilerTakes(const std::string& compiler, const std::string& flags, bool cxx = false);

// The warnings a C file built by the tests is held to.  strict: -Wpedantic
// and the set that projects which build with -Werror add to -Wall -Wextra
// (prototypes, casts, conversions, shadows and the like), as errors;
// everything: strict and, for clang, -Weverything less the warnings that
// docs/format.md names with why.
enum class rescatWarnings { strict, everything };
std::vector<std::string> rescatWarningFlags(const std::string& compiler, rescatWarnings warnings);

// The generated source written into dir and compiled there by compiler into
// a shared library, at level (language, optimisation, visibility or
// sanitizer flags, separated by spaces; empty: the compiler's default), with
// warnings as errors.  The library's path; a failed build or any line the
// compiler prints is a failure of the running test.
std::filesystem::path rescatCompileLibrary(const rescatTempDir& dir, const std::string& compiler,
                                           const std::string& level, const std::string& source,
                                           rescatWarnings warnings = rescatWarnings::everything);

// A C compiler that the compile tests try, and a language or optimisation
// level.  Test names carry them; PrintTo keeps GoogleTest from dumping bytes.
struct rescatCCompiler {
  std::string name;  // for the test's name
  std::string program;
};
struct rescatCLevel {
  std::string name;
  std::string flag;  // words separated by spaces; empty: the compiler's default
};
void PrintTo(const rescatCCompiler& compiler, std::ostream* out);
void PrintTo(const rescatCLevel& level, std::ostream* out);

// CMake's C compiler, gcc, clang and clang-19; a test skips the ones not
// installed.
const std::vector<rescatCCompiler>& rescatCCompilers();

// Every standard from C99 to C23, -O2, -O3 with link-time optimisation, and
// hidden visibility.
const std::vector<rescatCLevel>& rescatCLevels();

struct rescatBuiltProgram {
  std::filesystem::path path;
  rescatShellResult build;  // status 0 when path can be run
};

// The loader, built once per test process with CMake's C compiler and
// warnings as errors.
const rescatBuiltProgram& rescatLoader();

// The loader on library, whose accessors carry prefix.  It loads the library
// through the stand-in, calls <prefix>Init and prints
//   init=<status> files=<GetNumFiles> small=<name> large=<name>
// with the time zone names the client library then knows ("(none)" for
// none).  When names are given and Init succeeded, it goes on with
//   file <i>: <GetFileName(i)>            for every i below GetNumFiles
//   <asked>: <size> <contents in hex>     or "<asked>: missing"
// the second for each name as given, in upper case and in lower case (A-Z
// and a-z only), which is what VTXGetFile gives for them.
rescatShellResult rescatRunLoader(const std::filesystem::path& library, const std::string& prefix,
                                  const std::vector<std::string>& names = {});
