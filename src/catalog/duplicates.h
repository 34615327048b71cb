// The strict walk's check for a path cataloged twice: two entries that reach
// one file (the same directory listed twice, the time zone entry given
// twice) would give the image two records of one name, of which the
// lookup finds one and an extraction refuses both.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// False when strict (the room's reading of RESCAT_STRICT) and catalog holds a
// path twice ('\\' and '/' taken for the same separator); failure then holds
// one "Error: " line for each such path, naming it and the two entries of
// entries (the walk's outcome of each, in list order) that cataloged it,
// and the hint.  True when not strict, whatever the catalog holds.
bool rescatCheckDuplicates(const rescatCatalog& catalog, const rescatEntryList& entries,
                           bool strict, rescatFailure* failure);
