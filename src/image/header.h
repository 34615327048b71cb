// The header of the create phase: the declarations of the accessors that the
// generated source defines, for a program (C or C++) that links the library
// and calls them.
//
// RESCAT_HEADER holds FILE.  After every check of -c has passed and before
// the first line of the source, FILE is written through FILE.tmp and a
// rename, so that a failed run never leaves a half-written header; a source
// that then does not reach standard output takes it away again.  A file
// that holds the header already is left as it is.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/failure.h"

// The text of the header for the symbol prefix: an include guard, vtx.h for
// the types, and the five accessors with C linkage.
std::string rescatHeaderText(std::string_view prefix);

// Reads RESCAT_HEADER into *file: empty when it is unset or empty.  False
// when its value is too long or names no file the host takes as it stands
// (hostPathArgumentRefusal).
bool rescatHeaderRequested(std::string* file, rescatFailure* failure);

// Writes text to file through a file of the run's own beside it and a
// rename (hostTreeCreate, hostTreeCommit), unless file holds text already:
// then it keeps its time, and nothing that includes it is compiled again.
// On a failure the new file is removed and failure holds "Error: Cannot
// write the header <file>" and the record.
bool rescatWriteHeader(const std::string& file, const std::string& text, rescatFailure* failure);
