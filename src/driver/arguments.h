// The argument checks of the build modes.
#pragma once

#include "diagnostics/failure.h"
#include "diagnostics/messages.h"

// What one mode expects on its command line.
struct rescatArgSpec {
  int minArgc_rescatArgSpec;               // the least argc: 3 or 4
  const char* const* names_rescatArgSpec;  // what argv[2], argv[3], ... hold, for messages
  int checked_rescatArgSpec;               // how many of argv[2]... the mode reads
};

// Checks argc and the length of each argument the mode reads that is present
// (shorter than RESCAT_MAX_FILENAME bytes).  False at the first failed
// condition, with failure holding the "Error: " line that names it.
// Arguments after those the mode reads change nothing: a warning says how
// many, since they are usually a list that the shell split or expanded.
// The warning goes to the sink's log.
bool rescatCheckArguments(int argc, char** argv, const rescatArgSpec& expected,
                          const rescatSink& sink, rescatFailure* failure);
