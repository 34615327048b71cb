// The store as one call: every check that needs no write, then the writes,
// in the order image/store.h gives.  The store mode and the tests call it.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "image/marker.h"
#include "image/replace.h"
#include "image/store.h"

// Checks the array that marker found in objectFile and the tree in catalog
// against it, then writes the image: rescatCheckArray, rescatOrderNames,
// rescatCheckStoreFit, then the store version cleared, the names, the data,
// the records and the store version set (hostLibVersion), and last
// rescatCheckStoredFile.  headroom: the store was asked for RESCAT_HEADROOM
// (it only changes what the store says).  The store's lines go to the
// sink's messages.
//
// With replacement null the image is written into the library in place.
// Otherwise (RESCAT_REPLACE, image/replace.h) it is written, once the
// checks have passed, into a new file beside the library, a copy of it
// that rescatBeginReplacement makes into *replacement; the library itself
// is never written, and the caller gives the copy the library's name
// (rescatCommitReplacement) or removes it (rescatEndReplacement).  Either
// way the library stays open and locked, the caller's to close.  False at
// the first failed step, which failure then holds.
bool rescatStoreImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatReplacement* replacement,
                      rescatStoreBuffers& buffers, const rescatSink& sink, rescatFailure* failure);

// The file that rescatStoreImage wrote the image into: the library that
// marker holds, or the new file of replacement.
hostFile* rescatStoredInto(const rescatMarker& marker, const rescatReplacement* replacement);
