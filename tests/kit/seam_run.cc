#include "kit/seam_run.h"

#include <memory>
#include <utility>

#include "kit/captured_streams.h"

namespace {

// The step's status, or the stopping watch's.
int statusOf(const std::function<int()>& step) {
  try {
    return step();
  } catch (const rescatStopRun& stop) {
    return stop.status_rescatStopRun;
  }
}

}  // namespace

int rescatLiveCount(const hostSeam& seam) {
  return static_cast<int>(seam.blocks_hostSeam.size() + seam.files_hostSeam.size() +
                          seam.dirs_hostSeam.size());
}

rescatStepResult rescatRunStep(hostSeam& seam, const std::function<int()>& step,
                               rescatStreams streams) {
  rescatStepResult result;
  std::unique_ptr<rescatCapturedStreams> capture;
  if (streams == rescatStreams::captured) {
    capture = std::make_unique<rescatCapturedStreams>();
  }
  {
    hostSeamScope scope(seam);
    result.status = statusOf(step);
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
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  return rescatRunStep(
      seam, [&] { return program(static_cast<int>(args.size()), argv.data()); }, streams);
}
