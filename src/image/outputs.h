// The files one run of -c writes must be distinct: the depfile, the header
// and the source (RESCAT_SOURCE's file, or the file standard output writes
// the source into).  Two of them naming
// one file would leave it holding the one written last (a "header" that
// holds the depfile, a source replaced by its own depfile), with status 0.
#pragma once

#include <string>

#include "diagnostics/failure.h"

// True when depfile, header and source (each empty when it is not asked
// for) name distinct files, and, without source, none is the file
// standard output writes into.
// Two paths are one file when what is there has one identity (a link, a
// hard link, "./x.d" and "x.d"), or when neither exists and both would be
// made under one name in one directory.  False, said, when they are one,
// or when that cannot be told; checked before anything is written.
bool rescatCheckDistinctOutputs(const std::string& depfile, const std::string& header,
                                const std::string& source, rescatFailure* failure);
