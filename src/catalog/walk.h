// The directory walk: turns a directory list into catalog entries.
//
// The list is split at spaces; each entry is "<directory><sep><pattern>",
// where the separator is the entry's last '\' or '/', or a bare pattern for
// the current directory.  The pattern's wildcards are applied by hostDirOpen;
// a directory that it yields is descended into, its whole contents
// cataloged.  The entry "zencore\zoneinfo..." (any eighth character) stands
// for the two time zone files instead.
#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// Fills catalog from pathList (its spaces are overwritten with terminators);
// extensions is the extension list or null; the records the walk goes on
// after go to stream.  Where the catalog has an entry list, each entry's
// outcome is added to it; where it has a directory list, so are the
// directory parts of the entries whose directory does not exist.  False on a failure that ends the
// walk (a full catalog, no memory, a time zone lookup, a path that outgrows the entry buffer, a
// directory loop, a name holding a backslash), which failure then holds.
bool rescatWalkList(char* pathList, const char* extensions, rescatCatalog* catalog, int stream,
                    rescatFailure* failure);

// rescatWalkList on a copy of list, which must be shorter than
// RESCAT_MAX_FILENAME bytes (the argument checks see to that).
bool rescatCatalogList(const char* list, const char* extensions, rescatCatalog* catalog, int stream,
                       rescatFailure* failure);
