// The create phase's work: measures the cataloged files and writes the
// source that reserves an array exactly large enough to hold them, or that
// and the headroom RESCAT_HEADROOM asks for (image/headroom.h).
#pragma once

#include <string>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// Measures every cataloged file, sizes the image and writes the generated
// source with symbol prefix to standard output; the warnings of the
// measuring pass go to stream.  Every failure comes before the first line of
// the source, but one: a source that does not reach standard output.  When
// RESCAT_DEPFILE asks for one, the depfile (image/depfile.h) is written after
// every check and before the first line, with the directories in dirs (none
// when dirs is null), and named only after the whole source has reached
// standard output; when the source does not, or the depfile cannot be named,
// the depfile that was there is taken away.  RESCAT_HEADER's header
// (image/header.h) is written just before the depfile, and taken away with
// it.  With sourceFile not empty (RESCAT_SOURCE) the source goes into that
// file instead, by the rules of image/source_file.h, standard output stays
// empty, and a depfile that holds its text already keeps its time.  False
// on a failure, which failure then holds.
bool rescatWriteSource(const rescatCatalog* catalog, const char* prefix, const rescatDirList* dirs,
                       int stream, rescatFailure* failure, const std::string& sourceFile = {});
