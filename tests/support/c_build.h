// Building and running C code from tests: the generated source against the
// client stand-in, and small C programs that load what was built.  Every
// command goes through the shell with std::system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct rescatShellResult {
  int status;          // the command's exit status, 128 + the signal when one ended it
  std::string output;  // standard output and standard error, interleaved
};

// Runs command with /bin/sh, standard input empty.
rescatShellResult rescatShell(const std::string& command);

// text as one word for the POSIX shell.
std::string rescatShellQuote(const std::string& text);

// Whether program, a name looked up on PATH or a path, can be run.
bool rescatHaveProgram(const std::string& program);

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
