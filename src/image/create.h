// The create phase, -c: writes the source that reserves the embedded-file array.
#pragma once

#include "catalog/catalog.h"

// The mode driver: checks the arguments, walks the directory list and writes
// the source.  Returns after the source is written; every failure ends the
// process.
void rescatCreates(int argc, char** argv);

// Measures every cataloged file, sizes the image and writes the generated
// source with symbol prefix to standard output.  Every failure ends the
// process before the first line of the source.  When RESCAT_DEPFILE asks for
// one, the depfile (image/depfile.h) is written after every check and before
// the first line, with the directories in dirs (none when dirs is null).
void rescatWriteSource(const rescatCatalog* catalog, const char* prefix,
                       const rescatDirList* dirs = nullptr);
