#include "support/c_build.h"

#include <cstdlib>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

int exitStatus(int waitStatus) {
#ifdef WEXITSTATUS
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
#else
  return waitStatus;
#endif
}

}  // namespace

rescatShellResult rescatShell(const std::string& command) {
  rescatTempDir capture;
  const fs::path output = capture.path / "output";
  // A group, so that the redirections cover every part of a compound command.
  const std::string line =
      "{ " + command + "\n} >" + rescatShellQuote(output.string()) + " 2>&1 </dev/null";
  const int status = exitStatus(std::system(line.c_str()));
  return {status, rescatReadFile(output)};
}

std::string rescatShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool rescatHaveProgram(const std::string& program) {
  return rescatShell("command -v " + rescatShellQuote(program)).status == 0;
}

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
    command += " " + rescatShellQuote(flag);
  }
  command += " -I" + rescatShellQuote(rescatClientInclude().string());
  command += " -o " + rescatShellQuote(output.string()) + " " + rescatShellQuote(source.string());
  command += " " + rescatShellQuote(library.string());
  command += " " + rescatShellQuote("-Wl,-rpath," + library.parent_path().string());
  return rescatShell(command);
}
