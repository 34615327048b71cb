// The strict walk of a build: with RESCAT_STRICT set, an entry of the
// directory list that catalogs no file, names a directory that does not
// exist or printed an error record fails the run, since the build would go
// on without files it meant to embed.  Without the variable such an entry
// only shows as its record lines or its warning.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// Whether RESCAT_STRICT asks for the strict walk: set to anything but the
// empty text and "0".
bool rescatStrictWanted();

// False when strict (the room's reading of RESCAT_STRICT) and an entry of
// entries is refused; failure then holds one "Error: " line for each such
// entry, saying why, and the hint.
bool rescatCheckEntries(const rescatEntryList& entries, bool strict, rescatFailure* failure);

// For `rescat-inspect check`, which cannot tell whether a library holds a
// tree that an entry of its list misses: false when an entry catalogs no
// file (a missing directory included), whatever RESCAT_STRICT says, with
// the lines as above and a hint of its own.
bool rescatRequireFiles(const rescatEntryList& entries, rescatFailure* failure);
