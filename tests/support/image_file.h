// The embedded-file image as tests see it in a library file, and the real
// build around it: the generated source compiled into a shared library, and
// a C program that loads such a library through the client stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

// One file of a test tree: its name in the image, where it lies, its bytes.
struct rescatTreeFile {
  std::string name;
  std::string path;  // relative to the tree's directory
  std::string bytes;
};

// Writes every file of files below dir.
void rescatWriteTree(const rescatTempDir& dir, const std::vector<rescatTreeFile>& files);

// Where the marker's 16 bytes first lie in a file's bytes, and how often
// they occur there.
struct rescatMarkerHits {
  std::size_t first = std::string_view::npos;  // npos when count is 0
  int count = 0;
};
rescatMarkerHits rescatMarkerIn(std::string_view bytes);

// The little-endian word at position of bytes, which must hold 4 bytes there.
std::uint32_t rescatWordAt(std::string_view bytes, std::size_t position);
// Overwrites the 4 bytes at position of bytes with word, little-endian.
void rescatSetWordAt(std::string& bytes, std::size_t position, std::uint32_t word);

// Header word `word` (RESCAT_HDR_CREATE_VERSION ...) of the array whose
// marker begins at marker in bytes.
std::uint32_t rescatHeaderWord(std::string_view bytes, std::size_t marker, int word);

// The generated source written into dir and compiled there by compiler into
// a shared library, at level (a language or optimisation flag; empty: the
// compiler's default), with the warnings that would mean vtx.h misses a
// declaration the source relies on made errors.  The library's path; a
// failed build is a failure of the running test.
std::filesystem::path rescatCompileLibrary(const rescatTempDir& dir, const std::string& compiler,
                                           const std::string& level, const std::string& source);

// A C compiler that the compile tests try, and a language or optimisation
// level.  Test names carry them; PrintTo keeps GoogleTest from dumping bytes.
struct rescatCCompiler {
  std::string name;  // for the test's name
  std::string program;
};
struct rescatCLevel {
  std::string name;
  std::string flag;  // empty: the compiler's default
};
void PrintTo(const rescatCCompiler& compiler, std::ostream* out);
void PrintTo(const rescatCLevel& level, std::ostream* out);

// CMake's C compiler, gcc and clang; a test skips the ones not installed.
const std::vector<rescatCCompiler>& rescatCCompilers();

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
