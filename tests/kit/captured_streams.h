// Standard output and standard error of this process caught in files, for
// runs of the tool in this process: whatever reaches descriptors 1 and 2,
// through stdio or not, is kept.
#pragma once

#include <string>

#include "kit/temp_dir.h"

// From construction to finish() (or destruction), descriptors 1 and 2 write
// into two files of a scratch directory of their own.  Not nested: one
// capture at a time.
struct rescatCapturedStreams {
  rescatCapturedStreams();
  ~rescatCapturedStreams();
  rescatCapturedStreams(const rescatCapturedStreams&) = delete;
  rescatCapturedStreams& operator=(const rescatCapturedStreams&) = delete;

  // Flushes every stdio stream and gives descriptors 1 and 2 back; then
  // out and err hold what was written to each.  Once only.
  void finish();

  std::string out;
  std::string err;

  rescatTempDir dir{"capture"};
  int saved[2] = {-1, -1};  // descriptors 1 and 2 as they were
};
