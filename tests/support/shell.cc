/*
 * Builds shell command lines, runs them through std::system and decodes the result; output goes
 * through a file in a temporary directory, read before that directory is removed.
 */
#include "support/shell.h"

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

rescatShellResult rescatShell(const std::string& command) {
  rescatTempDir capture;
  const std::filesystem::path output = capture.path / "output";
  // A group, so that the redirections cover every part of a compound command.
  const std::string line =
      "{ " + command + "\n} >" + rescatShellQuote(output.string()) + " 2>&1 </dev/null";
  const int status = rescatExitStatus(std::system(line.c_str()));
  return {status, rescatReadFile(output)};
}

std::string rescatShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A quote cannot be escaped inside single quotes, so it closes, adds \' and reopens: it's
      // becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int rescatExitStatus(int waitStatus) {
#ifdef WEXITSTATUS
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
#else
  return waitStatus;
#endif
}

bool rescatHaveProgram(const std::string& program) {
  return rescatShell("command -v " + rescatShellQuote(program)).status == 0;
}
