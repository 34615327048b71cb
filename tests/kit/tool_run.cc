/*
 * Runs a program and collects its exit status and its two output streams, by one of two routes. In
 * process, a main function is called through the caller's seam or a temporary one. Otherwise a
 * single shell command changes directory, adjusts the environment, runs the binary and redirects
 * its streams to files in a temporary directory, which are read back before that directory goes.
 * Both routes reduce the status to its low byte.
 */
#include "kit/tool_run.h"

#include <cstdlib>
#include <string_view>

#include "driver/driver.h"
#include "inspect/inspect.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"

namespace {

rescatRunResult runInProcess(int (*program)(int, char**), const std::vector<std::string>& args,
                             hostSeam& seam) {
  rescatStepResult run = rescatRunProgram(seam, program, args);
  // Masking makes a main that returns -1 report 255, as a POSIX parent process would see it.
  return {run.status & 0xFF, std::move(run.out), std::move(run.err), run.left};
}

}  // namespace

rescatRunResult rescatRunInProcess(const std::vector<std::string>& args, hostSeam& seam) {
  return runInProcess(rescatMain, args, seam);
}

rescatRunResult rescatRunInspectInProcess(const std::vector<std::string>& args, hostSeam& seam) {
  return runInProcess(rescatInspectMain, args, seam);
}

rescatRunResult rescatRunInProcess(const std::vector<std::string>& args) {
  // This seam ends with the call, so a test that wants its counts or log must pass its own.
  hostSeam seam;
  return rescatRunInProcess(args, seam);
}

namespace {

// The command line that runs the program in directory with the environment
// cleared of the tool's variables and then env set.
#ifdef _WIN32
// cmd.exe: "set" of a name with nothing after its "=" removes it, and an
// empty value is the same to the tool as none.  Each "set" runs whatever
// the one before said; the program's exit code is the line's.
std::string commandLine(const std::filesystem::path& program,
                        const std::filesystem::path& directory,
                        const std::vector<std::pair<std::string, std::string>>& env) {
  // The parenthesis opened here is closed by CLOSE after the redirections. It puts the whole "&"
  // chain under the "&&", so nothing in it runs when the cd fails.
  std::string command = "cd /d " + rescatShellQuote(directory.string()) +
                        " && (set \"ZENTRA_HOME=\" & set \"ZEN_TZFILE=\"";
  for (const auto& [name, value] : env) {
    // Quoting the whole assignment keeps the space before the next "&" out of the value.
    command += " & set \"" + name + "=" + value + "\"";
  }
  return command + " & " + rescatShellQuote(program.string());
}
constexpr std::string_view NO_INPUT = "NUL";
constexpr std::string_view CLOSE = ")";
#else
std::string commandLine(const std::filesystem::path& program,
                        const std::filesystem::path& directory,
                        const std::vector<std::pair<std::string, std::string>>& env) {
  // env takes its options first, then name=value words, then the program, so a variable given in
  // env is set even if it was just removed.
  std::string command =
      "cd " + rescatShellQuote(directory.string()) + " && env -u ZENTRA_HOME -u ZEN_TZFILE";
  for (const auto& [name, value] : env) {
    rescatAppendWord(command, name + "=" + value);
  }
  return command + " " + rescatShellQuote(program.string());
}
constexpr std::string_view NO_INPUT = "/dev/null";
constexpr std::string_view CLOSE = "";
#endif

rescatRunResult runProgram(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& directory,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  // A directory of its own keeps the captured streams out of the one the program runs in, where
  // they could turn up in a listing.
  rescatTempDir capture;
  const auto out = capture.path / "stdout";
  const auto err = capture.path / "stderr";
  std::string command = commandLine(program, directory, env);
  for (const std::string& arg : args) {
    rescatAppendWord(command, arg);
  }
  command += " >" + rescatShellQuote(out.string()) + " 2>" + rescatShellQuote(err.string()) + " <" +
             std::string(NO_INPUT) + std::string(CLOSE);
  const int status = rescatExitStatus(std::system(command.c_str()));
  // A status of -1 becomes 255 here, while the cast below keeps all its bits as 0xFFFFFFFF.
  rescatRunResult result{status & 0xFF, rescatReadFile(out), rescatReadFile(err), 0};
  result.code = static_cast<std::uint32_t>(status);
  return result;
}

}  // namespace

rescatRunResult rescatRunBinary(const std::vector<std::string>& args,
                                const std::filesystem::path& directory,
                                const std::vector<std::pair<std::string, std::string>>& env) {
  return runProgram(rescatBinary(), args, directory, env);
}

rescatRunResult rescatRunInspect(const std::vector<std::string>& args,
                                 const std::filesystem::path& directory,
                                 const std::vector<std::pair<std::string, std::string>>& env) {
  return runProgram(rescatInspectBinary(), args, directory, env);
}

std::filesystem::path rescatBinary() {
  return RESCAT_BINARY;
}

std::filesystem::path rescatInspectBinary() {
  return RESCAT_INSPECT_BINARY;
}

std::filesystem::path rescatSourceDir() {
  return RESCAT_SOURCE_DIR;
}
