// Commands through the system's shell, for tests that run programs: the
// built tool, compilers, and the programs they build.  The POSIX shell, or
// cmd.exe on Windows, where a leading "cd" changes the drive as well.
#pragma once

#include <string>

struct rescatShellResult {
  int status;          // the command's exit status, 128 + the signal when one ended it;
                       // on Windows the exit code as it stands (-1 for 0xFFFFFFFF)
  std::string output;  // standard output and standard error, interleaved
};

// Runs command with /bin/sh (cmd.exe on Windows), standard input empty.
rescatShellResult rescatShell(const std::string& command);

// text as one word for the POSIX shell, or for a program's command line on
// Windows.
std::string rescatShellQuote(const std::string& text);

// Appends a space and text, quoted as one word, to command.
void rescatAppendWord(std::string& command, const std::string& text);

// The exit status in a result of std::system.
int rescatExitStatus(int waitStatus);

// Whether program, a name looked up on PATH or a path, can be run.
bool rescatHaveProgram(const std::string& program);
