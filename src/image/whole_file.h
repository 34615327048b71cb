// A file written whole or not at all: its text goes into a file of this
// run's own beside it (host_tree.h's trees), which is renamed over the
// name only once every byte is in.  Two runs never meet in one file, a
// reader sees the old text or the new, and a run killed halfway leaves
// only its temporary, which the next writer in that directory sweeps
// (image/temporaries.h).
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/failure.h"

// Writes text as the file file.  False on a failure, with nothing left of
// the run's own and failure holding "Error: Cannot write the <what> <file>"
// and the record.
bool rescatWriteWholeFile(const std::string& file, std::string_view text, const char* what,
                          rescatFailure* failure);
