#include "support/c_build.h"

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
  command += " -I" + rescatShellQuote(rescatClientInclude().string());
  command += " -o " + rescatShellQuote(output.string()) + " " + rescatShellQuote(source.string());
  rescatAppendWord(command, library.string());
  rescatAppendWord(command, "-Wl,-rpath," + library.parent_path().string());
  return rescatShell(command);
}
