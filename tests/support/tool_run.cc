/*
 * Runs the tool either inside the test process or as the built program, and returns status, output
 * and a count of leftovers in one shape. In process, the caller's seam is installed around the
 * tool's main, and stays readable afterwards for its log and counts. As a program, the streams go
 * to files in a temporary directory that outlives the reading of them.
 */
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/driver.h"
#include "support/shell.h"
#include "support/temp_dir.h"

rescatRunResult rescatRunInProcess(const std::vector<std::string>& args, hostSeam& seam) {
  std::vector<std::string> storage(args);
  std::vector<char*> argv;
  // argv points into storage, so storage must not change size while the tool runs.
  for (std::string& arg : storage) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  int status = 0;
  int left = 0;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    hostSeamScope scope(seam);
    try {
      status = rescatMain(static_cast<int>(storage.size()), argv.data());
    } catch (const hostExitRequest& exit) {
      // A fatal exit arrives here as an exception, so it ends the run and not the test process.
      status = exit.status_hostExitRequest;
    }
    // Counted before the scope releases what a fatal exit left behind.
    left = static_cast<int>(seam.blocks_hostSeam.size() + seam.files_hostSeam.size() +
                            seam.dirs_hostSeam.size());
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  // The mask keeps the low 8 bits, as a process exit does: -1 becomes 255.
  return {status & 0xFF, std::move(out), std::move(err), left};
}

rescatRunResult rescatRunInProcess(const std::vector<std::string>& args) {
  hostSeam seam;
  return rescatRunInProcess(args, seam);
}

rescatRunResult rescatRunBinary(const std::vector<std::string>& args,
                                const std::filesystem::path& directory,
                                const std::vector<std::pair<std::string, std::string>>& env) {
  rescatTempDir capture;
  const auto out = capture.path / "stdout";
  const auto err = capture.path / "stderr";
  std::string command =
      "cd " + rescatShellQuote(directory.string()) + " && env -u ZENTRA_HOME -u ZEN_TZFILE";
  for (const auto& [name, value] : env) {
    command += " " + rescatShellQuote(name + "=" + value);
  }
  command += " " + rescatShellQuote(rescatBinary().string());
  for (const std::string& arg : args) {
    command += " " + rescatShellQuote(arg);
  }
  command += " >" + rescatShellQuote(out.string()) + " 2>" + rescatShellQuote(err.string()) +
             " </dev/null";
  const int status = rescatExitStatus(std::system(command.c_str()));
  // What another process leaves allocated cannot be counted from here, hence 0.
  return {status, rescatReadFile(out), rescatReadFile(err), 0};
}

std::filesystem::path rescatBinary() {
  return RESCAT_BINARY;
}

std::filesystem::path rescatSourceDir() {
  return RESCAT_SOURCE_DIR;
}
