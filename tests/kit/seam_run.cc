/*
 * Runs a step, or a program's main wrapped as one, under a host seam and gathers its status, its
 * output and the count of what it left open. rescatUntilExit turns a hostExitRequest into a
 * status, while other exceptions pass through. The capture begins before the seam is installed and
 * is finished after the seam's scope has ended.
 */
#include "kit/seam_run.h"

#include <memory>
#include <utility>

#include "kit/captured_streams.h"

std::optional<int> rescatUntilExit(const std::function<void()>& step) {
  try {
    step();
  } catch (const hostExitRequest& exit) {
    return exit.status_hostExitRequest;
  }
  return std::nullopt;
}

int rescatLiveCount(const hostSeam& seam) {
  return static_cast<int>(seam.blocks_hostSeam.size() + seam.files_hostSeam.size() +
                          seam.dirs_hostSeam.size());
}

rescatStepResult rescatRunStep(hostSeam& seam, const std::function<void()>& step,
                               rescatStreams streams) {
  rescatStepResult result;
  std::unique_ptr<rescatCapturedStreams> capture;
  if (streams == rescatStreams::captured) {
    capture = std::make_unique<rescatCapturedStreams>();
  }
  {
    hostSeamScope scope(seam);
    const std::optional<int> exit = rescatUntilExit(step);
    result.exited = exit.has_value();
    result.status = exit.value_or(0);
    result.left = rescatLiveCount(seam);
  }
  if (capture) {
    capture->finish();
    result.out = std::move(capture->out);
    result.err = std::move(capture->err);
  }
  return result;
}

rescatStepResult rescatRunProgram(hostSeam& seam, int (*program)(int, char**),
                                  std::vector<std::string> args, rescatStreams streams) {
  std::vector<char*> argv;
  for (std::string& arg : args) {
    // args is this function's own copy, so the program gets writable strings that last for the
    // whole run.
    argv.push_back(arg.data());
  }
  // C and C++ promise a null pointer at argv[argc]; the count passed below leaves it out.
  argv.push_back(nullptr);
  int returned = 0;
  rescatStepResult run = rescatRunStep(
      seam, [&] { returned = program(static_cast<int>(args.size()), argv.data()); }, streams);
  // A fatal exit never returns, so one of the two is the status.
  if (!run.exited) {
    run.status = returned;
  }
  return run;
}
