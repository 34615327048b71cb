// Commands through the POSIX shell, for tests that run programs: the built
// tool, compilers, and the programs they build.
#pragma once

#include <string>

struct rescatShellResult {
  int status;          // the command's exit status, 128 + the signal when one ended it
  std::string output;  // standard output and standard error, interleaved
};

// Runs command with /bin/sh, standard input empty.
rescatShellResult rescatShell(const std::string& command);

// text as one word for the POSIX shell.
std::string rescatShellQuote(const std::string& text);

// The exit status in a result of std::system.
int rescatExitStatus(int waitStatus);

// Whether program, a name looked up on PATH or a path, can be run.
bool rescatHaveProgram(const std::string& program);
