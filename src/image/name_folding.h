// Names the lookup cannot tell apart.
//
// The generated lookup compares names as if A to Z were a to z
// (rescatLookupCompare), so of two names that differ only there, such as
// m/X.msb and m/x.msb, it finds one for both and the other's bytes can never
// be read.  The build modes refuse such a tree before they write anything.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"

// True when no two names of catalog differ in their bytes but compare equal
// by the lookup's comparison.  False for the first such pair in image order,
// with failure naming both.  The same name cataloged twice is no such pair:
// both records give the one file's bytes.
bool rescatCheckNameFolding(const rescatCatalog* catalog, rescatFailure* failure);
