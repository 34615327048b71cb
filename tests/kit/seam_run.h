// Runs of the tool in this process under a host seam: a step (one of the
// tool's functions) or a program's main, which a fatal exit ends without
// ending the process, with what it left open counted and, when asked,
// standard output and standard error captured.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_seam.h"

// Runs step and gives the status that hostExit ended it with, or none when
// it returned.  Only while a seam is installed does hostExit end a step
// instead of the process.
std::optional<int> rescatUntilExit(const std::function<void()>& step);

// The blocks, files and enumerations that seam holds live.
int rescatLiveCount(const hostSeam& seam);

// Whether a run's standard output and standard error are captured or go
// where this process sends them.
enum class rescatStreams { captured, passed };

// What a step of the tool run directly (a phase's function, not rescatMain)
// left: the status of its fatal exit, 0 when it returned; its output.
struct rescatStepResult {
  int status = 0;
  std::string out;      // standard output, when captured
  std::string err;      // standard error, when captured
  int left = 0;         // blocks, files and enumerations the step left open
  bool exited = false;  // ended by hostExit
};

// Runs step with seam installed; a fatal exit ends only the step.  What it
// left open is counted before the seam's scope releases it.
rescatStepResult rescatRunStep(hostSeam& seam, const std::function<void()>& step,
                               rescatStreams streams = rescatStreams::captured);

// A program's main (rescatMain, rescatInspectMain) with args (argv[0]
// first), as rescatRunStep runs a step: the status is what it returned, or
// hostExit's status when that ended it.
rescatStepResult rescatRunProgram(hostSeam& seam, int (*program)(int, char**),
                                  std::vector<std::string> args,
                                  rescatStreams streams = rescatStreams::captured);
