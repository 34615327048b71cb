#include "kit/shell.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "kit/temp_dir.h"

namespace fs = std::filesystem;

#ifdef _WIN32

// cmd.exe runs the command from a batch file of its own: the redirections
// then cover every part of a compound command, which a group in parentheses
// does not under wine.  A leading "cd" changes the drive as well, as a POSIX
// cd would: the temporary directories lie on another drive than the build
// tree under wine.
rescatShellResult rescatShell(const std::string& command) {
  rescatTempDir capture;
  const fs::path output = capture.path / "output";
  std::string body = command;
  if (body.rfind("cd ", 0) == 0) {
    body.insert(3, "/d ");
  }
  const fs::path script = capture.write("command.cmd", "@echo off\r\n" + body + "\r\n");
  // std::system hands the line to cmd.exe /c, which takes the outer quotes
  // off a line that begins with one.
  const std::string line = "\"" + rescatShellQuote(script.string()) + " >" +
                           rescatShellQuote(output.string()) + " 2>&1 <NUL\"";
  const int status = rescatExitStatus(std::system(line.c_str()));
  return {status, rescatReadFile(output)};
}

// The quoting that the C runtime's argument parser undoes: backslashes are
// literal except in front of a quote.
std::string rescatShellQuote(const std::string& text) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

int rescatExitStatus(int waitStatus) {
  return waitStatus;
}

// Looked up as CreateProcess would: a path as it stands, a bare name in the
// directories of PATH, with ".exe" when it has no extension.
bool rescatHaveProgram(const std::string& program) {
  const fs::path name(program);
  const auto exists = [&](const fs::path& candidate) {
    std::error_code ignored;
    return fs::is_regular_file(candidate, ignored) ||
           (!candidate.has_extension() &&
            fs::is_regular_file(fs::path(candidate) += ".exe", ignored));
  };
  if (name.has_parent_path()) {
    return exists(name);
  }
  const char* path = std::getenv("PATH");
  std::string_view left = path != nullptr ? path : "";
  while (!left.empty()) {
    const std::size_t end = std::min(left.find(';'), left.size());
    if (end > 0 && exists(fs::path(std::string(left.substr(0, end))) / name)) {
      return true;
    }
    left.remove_prefix(std::min(end + 1, left.size()));
  }
  return false;
}

#else

rescatShellResult rescatShell(const std::string& command) {
  rescatTempDir capture;
  const fs::path output = capture.path / "output";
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

#endif

void rescatAppendWord(std::string& command, const std::string& text) {
  // Piece by piece: `" " + quoted` draws a false -Wrestrict from gcc 12 at
  // -O2.
  command += ' ';
  command += rescatShellQuote(text);
}
