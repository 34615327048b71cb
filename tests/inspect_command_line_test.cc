// The command line of rescat-inspect, as the built program takes it: its
// usage errors with their status and hint, --help and --version.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

// The second line of a usage error, compared byte for byte with the program's output, so the two
// texts must change together.
const std::string TRY = "Try 'rescat-inspect --help' for more information.\n";

rescatRunResult inspect(const fs::path& directory, const std::vector<std::string>& args) {
  return rescatRunInspect(args, directory);
}

// Status 2 is for a command line that is wrong in itself; a library that cannot be read gives 1,
// as the last case shows.
TEST(InspectCommandLine, UsageErrorsExitWithTwo) {
  struct usageCase {
    std::vector<std::string> args;
    std::string err;  // the line in front of the hint
  };
  // Where a row has more than one thing wrong, the expected text also fixes which check comes
  // first: "extract a.so n --all d" is told of too many operands.
  std::vector<usageCase> cases = {
      {{}, "missing command"},
      {{"frob", "lib.so"}, "unknown command 'frob'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"list"}, "list: missing operand"},
      {{"list", "a.so", "b.so"}, "list: too many operands"},
      {{"list", "a.so", "--bogus"}, "unrecognized option '--bogus'"},
      {{"list", "a.so", "-o", "f"}, "list: takes neither -o nor --all"},
      {{"extract", "a.so"}, "extract: missing operand"},
      {{"extract", "a.so", "n", "--json"}, "extract: takes no --json"},
      {{"extract", "a.so", "--all"}, "option '--all' requires an argument"},
      {{"extract", "a.so", "n", "--all", "d"}, "extract --all: too many operands"},
      {{"extract", "a.so", "--all", "d", "-o", "f"}, "extract: takes -o or --all, not both"},
      {{"check", "a.so"}, "check: missing operand"},
      {{"check", "a.so", "list", "ext", "more"}, "check: too many operands"},
      {{"check", "a.so", "--all", "d", "list"}, "check: takes neither -o nor --all"},
  };
#ifndef _WIN32
  // cmd.exe takes no command line this long.
  cases.push_back(
      {{"check", "a.so", std::string(8192, 'x')}, "check: the directory list is too long"});
  // A path is the system's own: one the host would read as another (a '\\'
  // is a separator to it), or none at all, is refused, never rewritten.
  const std::string slash = " holds a backslash, which rescat would read as a separator";
  // An empty path and a path with a backslash have separate messages, and both name the command
  // and the argument at fault.
  cases.push_back({{"list", ""}, "list: the library path is empty"});
  cases.push_back({{"list", "x\\y.so"}, "list: the library path x\\y.so" + slash});
  cases.push_back({{"check", "", "d/*"}, "check: the library path is empty"});
  cases.push_back({{"extract", "a.so", "n", "-o", "p\\q"}, "extract: the -o path p\\q" + slash});
  cases.push_back({{"extract", "a.so", "n", "-o", ""}, "extract: the -o path is empty"});
  cases.push_back(
      {{"extract", "a.so", "--all", "d\\e"}, "extract: the --all directory d\\e" + slash});
  // The library path is checked with --all as well, and the message names it rather than the
  // directory.
  cases.push_back(
      {{"extract", "x\\y.so", "--all", "d"}, "extract: the library path x\\y.so" + slash});
#endif
  // The directory stays empty: none of the named libraries exists, so these errors have to come
  // from the words alone, before a file is opened.
  const rescatTempDir dir;
  for (const usageCase& c : cases) {
    SCOPED_TRACE(c.err);
    const rescatRunResult run = inspect(dir.path, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so a usage error may print nothing besides its own
    // line and the hint.
    EXPECT_EQ(run.err, "rescat-inspect: " + c.err + "\n" + TRY);
  }
  // An operand after "--" is one, whatever it looks like.
  const rescatRunResult dashed = inspect(dir.path, {"list", "--", "-lib.so"});
  // Had "-lib.so" been taken for an option, the status would be 2. 1 shows that the program got as
  // far as trying to read the file.
  EXPECT_EQ(dashed.status, 1);
  // Only the start is compared, as rfind with position 0 tests for a prefix; further lines may
  // follow.
  EXPECT_EQ(dashed.err.rfind("rescat-inspect: cannot read -lib.so\n", 0), 0u) << dashed.err;
}

TEST(InspectCommandLine, HelpAndVersionGoToStandardOutput) {
  const rescatTempDir dir;
  // The second form shows that --help wins over a command already given and that its library,
  // which does not exist here, is not read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"list", "lib.so", "--help"}}) {
    const rescatRunResult help = inspect(dir.path, args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: rescat-inspect list LIBRARY [--json]\n"
                             "  or:  rescat-inspect extract LIBRARY NAME [-o FILE]\n",
                             0),
              0u)
        << help.out;
    // The newline in front ties the heading to the start of a line.
    EXPECT_NE(help.out.find("\nExit status: "), std::string::npos);
  }
  const rescatRunResult version = inspect(dir.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("rescat-inspect (rescat) 0.1.0\n", 0), 0u) << version.out;
}

}  // namespace
