// Runs the tool, in this process through the host seam (kit/seam_run.h),
// or as the built program on the real host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_seam.h"
#include "kit/seam_run.h"

struct rescatRunResult {
  int status;       // the exit status (the program's: 0 to 255, the low byte on Windows)
  std::string out;  // standard output
  std::string err;  // standard error
  int left = 0;     // in-process: blocks, files and enumerations the run left open
  // The built program: the exit code as the platform gives it, 255 for a
  // status of -1 on POSIX, 0xFFFFFFFF on Windows.
  std::uint32_t code = 0;
};

// rescatMain with args (argv[0] first) and seam installed; the status is what
// it returned.  The seam's call counts and log are kept for the test to read.
rescatRunResult rescatRunInProcess(const std::vector<std::string>& args, hostSeam& seam);
rescatRunResult rescatRunInProcess(const std::vector<std::string>& args);

// rescatInspectMain, as rescatRunInProcess runs rescatMain.
rescatRunResult rescatRunInspectInProcess(const std::vector<std::string>& args, hostSeam& seam);

// The built rescat with args (argv[1] first) in directory, with ZENTRA_HOME
// and ZEN_TZFILE removed from the environment and then env set.
rescatRunResult rescatRunBinary(const std::vector<std::string>& args,
                                const std::filesystem::path& directory,
                                const std::vector<std::pair<std::string, std::string>>& env = {});

// The same for the built rescat-inspect.
rescatRunResult rescatRunInspect(const std::vector<std::string>& args,
                                 const std::filesystem::path& directory,
                                 const std::vector<std::pair<std::string, std::string>>& env = {});

// The path of the built program, and of the built rescat-inspect.
std::filesystem::path rescatBinary();
std::filesystem::path rescatInspectBinary();
// The source tree (for golden files and the bundled example).
std::filesystem::path rescatSourceDir();
