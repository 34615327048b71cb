// Building C code from tests: the generated source against the client
// stand-in, and small C programs that load what was built.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/shell.h"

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
