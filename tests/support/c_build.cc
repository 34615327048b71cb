/*
 * Builds C sources through shell command lines and reports each compiler's exit status and output
 * to the tests. The flag helpers translate a level into words and pick warnings by probing the
 * compiler itself, and their answers are kept in static maps for the life of the process.
 * Compiling a library joins those flags and hands them to the common compile step. The loader
 * program takes the same step once, on first use, and later runs reuse the binary from a static
 * temporary directory.
 */
#include "support/c_build.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

fs::path rescatClientInclude() {
  return fs::path(RESCAT_SOURCE_DIR) / "include";
}

fs::path rescatClientLibrary() {
  return RESCAT_CLIENT_LIBRARY;
}

rescatShellResult rescatCompileC(const std::string& compiler, const std::vector<std::string>& flags,
                                 const fs::path& source, const fs::path& output) {
  const fs::path library = rescatClientLibrary();
  std::string command = rescatShellQuote(compiler) + " -Wall -Wextra";
  for (const std::string& flag : flags) {
    rescatAppendWord(command, flag);
  }
  // Paths are quoted one by one because the whole line is parsed by a shell; a space in a
  // directory name would otherwise split the argument.
  command += " -I" + rescatShellQuote(rescatClientInclude().string());
  command += " -o " + rescatShellQuote(output.string()) + " " + rescatShellQuote(source.string());
  // The library follows the source because a linker that drops unneeded shared libraries judges
  // need by the objects it has already seen.
  rescatAppendWord(command, library.string());
  rescatAppendWord(command, "-Wl,-rpath," + library.parent_path().string());
  return rescatShell(command);
}

std::vector<std::string> rescatLevelFlags(const std::string& compiler, const std::string& level) {
  std::vector<std::string> flags;
  // Splitting on whitespace turns "-O3 -flto" into two flags and an empty level into none. Quotes
  // have no meaning here, so a single flag cannot contain a space.
  std::istringstream words(level);
  for (std::string word; words >> word;) {
    // A compiler that predates the name knows the standard as c2x or c++2b.
    if (word == "-std=c23" && !rescatCompilerTakes(compiler, word)) {
      word = "-std=c2x";
    } else if (word == "-std=c++23" && !rescatCompilerTakes(compiler, word, true)) {
      // The probe for this name runs as C++, since a C++ standard given for a C file draws a
      // complaint and would look like an unknown name. The replacement is not probed: a compiler
      // that knows neither name fails in the build itself.
      word = "-std=c++2b";
    }
    flags.push_back(word);
  }
  return flags;
}

bool rescatCompilerTakes(const std::string& compiler, const std::string& flags, bool cxx) {
  static std::map<std::pair<std::string, std::string>, bool> known;
  // The language is part of the key because one flag can be accepted for C++ and refused for C.
  // The flags count as text, so the same words in another order are probed again.
  const std::pair<std::string, std::string> key = {compiler, (cxx ? "c++ " : "c ") + flags};
  const auto found = known.find(key);
  if (found != known.end()) {
    return found->second;
  }
  // The flags go in unquoted so that the shell splits them into words, which means they must hold
  // no characters special to it. -x stands before /dev/null because it applies to the inputs after
  // it, and that name has no extension to tell the language.
  const rescatShellResult tried =
      rescatShell(rescatShellQuote(compiler) + " -Werror " + flags + " -fsyntax-only -x " +
                  (cxx ? "c++" : "c") + " /dev/null");
  // Empty output is required as well as status 0, since a compiler can print a remark and still
  // succeed. A refusal is remembered too, including one from a compiler that could not be started.
  return known[key] = tried.status == 0 && tried.output.empty();
}

namespace {

// What projects that build with -Werror add to -Wall -Wextra -Wpedantic.
constexpr const char* STRICT_WARNINGS[] = {"-Wmissing-prototypes",
                                           "-Wmissing-declarations",
                                           "-Wstrict-prototypes",
                                           "-Wold-style-definition",
                                           "-Wcast-qual",
                                           "-Wcast-align",
                                           "-Wconversion",
                                           "-Wsign-conversion",
                                           "-Wshadow",
                                           "-Wundef",
                                           "-Wredundant-decls",
                                           "-Wwrite-strings",
                                           "-Wnested-externs"};

// What -Weverything leaves out for the generated source, as docs/format.md
// lists them with why.  A clang too old to know one has nothing to leave out.
constexpr const char* EVERYTHING_EXCEPT[] = {"-Wunsafe-buffer-usage", "-Wunused-macros"};

bool isClang(const std::string& compiler) {
  static std::map<std::string, bool> known;
  const auto found = known.find(compiler);
  if (found != known.end()) {
    return found->second;
  }
  // Asks for the predefined macros rather than looking at the program's name, so a clang installed
  // as gcc or cc is recognised.
  const rescatShellResult macros =
      rescatShell(rescatShellQuote(compiler) + " -dM -E -x c /dev/null");
  return known[compiler] =
             macros.status == 0 && macros.output.find("#define __clang__ ") != std::string::npos;
}

}  // namespace

std::vector<std::string> rescatWarningFlags(const std::string& compiler, rescatWarnings warnings) {
  std::vector<std::string> flags = {"-Wpedantic", "-Werror"};
  flags.insert(flags.end(), std::begin(STRICT_WARNINGS), std::end(STRICT_WARNINGS));
  // The enum is tested first, so strict never starts the compiler here. Only clang has
  // -Weverything; gcc rejects it as an unknown option.
  if (warnings == rescatWarnings::everything && isClang(compiler)) {
    flags.push_back("-Weverything");
    for (const std::string_view warning : EVERYTHING_EXCEPT) {
      // The exceptions must come after -Weverything, as the later option wins. substr(2) removes
      // "-W", so "-Wunused-macros" becomes "-Wno-unused-macros".
      if (rescatCompilerTakes(compiler, std::string(warning))) {
        flags.push_back("-Wno-" + std::string(warning.substr(2)));
      }
    }
  }
  return flags;
}

fs::path rescatCompileLibrary(const rescatTempDir& dir, const std::string& compiler,
                              const std::string& level, const std::string& source,
                              rescatWarnings warnings) {
  // Both file names are fixed, so a second build in the same directory replaces the first; two
  // libraries needed together take two directories.
  const fs::path file = dir.write("generated.c", source);
  const fs::path library = dir.path / "libgenerated.so";
  // The text compiles without a warning in every standard from C99 on.
  std::vector<std::string> flags = {"-shared", "-fPIC"};
  for (const std::string& flag : rescatWarningFlags(compiler, warnings)) {
    flags.push_back(flag);
  }
  for (const std::string& flag : rescatLevelFlags(compiler, level)) {
    flags.push_back(flag);
  }
  const rescatShellResult built = rescatCompileC(compiler, flags, file, library);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return. The path therefore comes back after a failed build too, when there may be no library
  // at it.
  EXPECT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(built.output, "");
  return library;
}

namespace {

// Exit status 0 does not mean that Init succeeded: a failed Init still prints its line and ends
// with 0, so callers read init= in the output. The other statuses are 2 for too few arguments, 3
// for a library that does not load, 4 for a missing accessor and 5 for a name of 8192 characters
// or more. The accessors are copied with memcpy because ISO C defines no conversion from an object
// pointer to a function pointer. A name such as a.Msb is looked up as a.Msb, A.MSB and a.msb.
constexpr std::string_view LOADER_SOURCE = R"loader(#include <stdio.h>
#include <string.h>
#include <vtx.h>

typedef sword (*initFunction)(dvoid *, dvoid *, ub4, sword, dvoid **);
typedef ub4 (*countFunction)(void);
typedef const char *(*nameFunction)(ub4);

/* The address of prefix followed by suffix in lib, or null. */
static void *symbol(VTXLibrary *lib, const char *prefix, const char *suffix) {
  char name[256];
  snprintf(name, sizeof(name), "%s%s", prefix, suffix);
  return VTXLibrarySymbol(lib, name);
}

static const char *shown(const char *text) {
  return text != NULL ? text : "(none)";
}

/* Asks the client library for the file asked and prints what it gives. */
static void lookup(const char *asked) {
  ub4 size = 0;
  ub4 i;
  const ub1 *contents = VTXGetFile(asked, &size);
  if (contents == NULL) {
    printf("%s: missing\n", asked);
    return;
  }
  printf("%s: %u ", asked, size);
  for (i = 0; i < size; ++i) {
    printf("%02x", contents[i]);
  }
  printf("\n");
}

/* name with the letters of one case turned into the other: from..to become
   the letters from first on.  0 when it does not fit into out. */
static int recased(const char *name, char from, char to, char first, char *out, size_t room) {
  size_t i;
  size_t length = strlen(name);
  if (length >= room) {
    return 0;
  }
  for (i = 0; i <= length; ++i) {
    char c = name[i];
    out[i] = (c >= from && c <= to) ? (char)(c - from + first) : c;
  }
  return 1;
}

/* Usage: loader library prefix [name...] */
int main(int argc, char **argv) {
  VTXLibrary *lib;
  void *initAddress, *countAddress, *nameAddress;
  initFunction init;
  countFunction count;
  nameFunction fileName;
  sword status;
  ub4 i;
  int arg;
  char other[8192]; /* the longest name a catalog holds, terminator included */
  if (argc < 3) {
    return 2;
  }
  lib = VTXOpenLibrary(argv[1]);
  if (lib == NULL) {
    printf("cannot load: %s\n", VTXLibraryError());
    return 3;
  }
  initAddress = symbol(lib, argv[2], "Init");
  countAddress = symbol(lib, argv[2], "GetNumFiles");
  nameAddress = symbol(lib, argv[2], "GetFileName");
  if (initAddress == NULL || countAddress == NULL || nameAddress == NULL) {
    printf("missing accessor: %s\n", VTXLibraryError());
    return 4;
  }
  memcpy(&init, &initAddress, sizeof(init));
  memcpy(&count, &countAddress, sizeof(count));
  memcpy(&fileName, &nameAddress, sizeof(fileName));
  status = init(NULL, NULL, 0, 0, NULL);
  printf("init=%d files=%u small=%s large=%s\n", status, count(), shown((const char *)VTXGetTzFileName(1)),
         shown((const char *)VTXGetTzFileName(2)));
  if (argc == 3 || status != VTX_SUCCESS) {
    return 0;
  }
  for (i = 0; i < count(); ++i) {
    printf("file %u: %s\n", i, shown(fileName(i)));
  }
  for (arg = 3; arg < argc; ++arg) {
    lookup(argv[arg]);
    if (!recased(argv[arg], 'a', 'z', 'A', other, sizeof(other))) {
      return 5;
    }
    lookup(other);
    if (!recased(argv[arg], 'A', 'Z', 'a', other, sizeof(other))) {
      return 5;
    }
    lookup(other);
  }
  return 0;
}
)loader";

}  // namespace

const rescatBuiltProgram& rescatLoader() {
  // Declared before program, which is built inside it; being static, it keeps the binary until the
  // process ends.
  static const rescatTempDir dir;
  static const rescatBuiltProgram program = [] {
    const fs::path source = dir.write("loader.c", LOADER_SOURCE);
    const fs::path path = dir.path / "loader";
    return rescatBuiltProgram{path, rescatCompileC(RESCAT_C_COMPILER, {"-Werror"}, source, path)};
  }();
  return program;
}

rescatShellResult rescatRunLoader(const fs::path& library, const std::string& prefix,
                                  const std::vector<std::string>& names) {
  // The first call also builds the loader. If that build failed, the shell's complaint about the
  // program appears here, while the compiler's messages are in rescatLoader().build.
  std::string command = rescatShellQuote(rescatLoader().path.string()) + " " +
                        rescatShellQuote(library.string()) + " " + rescatShellQuote(prefix);
  for (const std::string& name : names) {
    rescatAppendWord(command, name);
  }
  return rescatShell(command);
}

void PrintTo(const rescatCCompiler& compiler, std::ostream* out) {
  *out << compiler.program;
}

void PrintTo(const rescatCLevel& level, std::ostream* out) {
  *out << level.name;
}

const std::vector<rescatCCompiler>& rescatCCompilers() {
  // The names leave out the dash of clang-19 because GoogleTest allows only letters, digits and
  // underscores in a parameter's name.
  static const std::vector<rescatCCompiler> compilers = {
      {"cmake", RESCAT_C_COMPILER}, {"gcc", "gcc"}, {"clang", "clang"}, {"clang19", "clang-19"}};
  return compilers;
}

const std::vector<rescatCLevel>& rescatCLevels() {
  // With hidden visibility the loader finds the accessors only if the source exports them
  // explicitly; otherwise it ends with "missing accessor".
  static const std::vector<rescatCLevel> levels = {
      {"default", ""},      {"c99", "-std=c99"},
      {"c11", "-std=c11"},  {"c17", "-std=c17"},
      {"c23", "-std=c23"},  {"optimised", "-O2"},
      {"lto", "-O3 -flto"}, {"hidden", "-fvisibility=hidden"}};
  return levels;
}
