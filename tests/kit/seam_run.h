// Runs of the tool in this process under a host seam: a step (one of the
// tool's functions, giving the status its mode would give) or a program's
// main, with what it left open counted and, when asked, standard output and
// standard error captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host_seam.h"

// What a test's watch (hostSeam::watch_hostSeam) throws to stop a run where
// it stands, as a kill would; the run then gives status.
struct rescatStopRun {
  int status_rescatStopRun;
};

// The blocks, files and enumerations that seam holds live.
int rescatLiveCount(const hostSeam& seam);

// Whether a run's standard output and standard error are captured or go
// where this process sends them.
enum class rescatStreams { captured, passed };

// What a step of the tool run directly (a phase's function, not rescatMain)
// left: the status it gave (0 when it succeeded); its output.
struct rescatStepResult {
  int status = 0;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
  int left = 0;     // blocks, files and enumerations the step left open
};

// Runs step with seam installed; the status is what step returned, or what
// a watch that stopped it said.  What it left open is counted before the
// seam's scope releases it.
rescatStepResult rescatRunStep(hostSeam& seam, const std::function<int()>& step,
                               rescatStreams streams = rescatStreams::captured);

// A program's main (rescatMain, rescatInspectMain) with args (argv[0]
// first), as rescatRunStep runs a step: the status is what it returned.
rescatStepResult rescatRunProgram(hostSeam& seam, int (*program)(int, char**),
                                  std::vector<std::string> args,
                                  rescatStreams streams = rescatStreams::captured);
