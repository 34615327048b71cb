// The store as one call: every check that needs no write, then the writes,
// in the order image/store.h gives.  The store mode and the tests call it.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "host/host_file.h"
#include "image/marker.h"
#include "image/replace.h"
#include "image/store.h"

// Checks the array that marker found in objectFile and the tree in catalog
// against it, then writes the image: rescatCheckArray, rescatOrderNames,
// rescatCheckStoreFit, then the store version cleared, the names, the data,
// the records and the store version set (hostLibVersion), and last
// rescatCheckStoredFile: the path still names the library.  headroom: the
// store was asked for RESCAT_HEADROOM (it only changes what the store says).
// The store's lines go to the sink's messages.
//
// With replacement null the image is written into the library in place.
// Otherwise (RESCAT_REPLACE, image/replace.h) it is written, once the
// checks have passed, into a new file beside the library, a copy of it
// that rescatBeginWrites makes into *replacement; the library itself is
// never written, and the caller gives the copy the library's name
// (rescatCommitReplacement) or removes it (rescatEndReplacement).  Either
// way the library stays open and locked, the caller's to close.  False at
// the first failed step, which failure then holds.
bool rescatStoreImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatReplacement* replacement,
                      rescatStoreBuffers& buffers, const rescatSink& sink, rescatFailure* failure);

// rescatStoreImage's checks alone: nothing is written.  The image order is
// in buffers' order.
bool rescatCheckImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                      rescatFailure* failure);

// After the checks, where the writes go, into *into: marker itself for a
// store in place (replacement null); else marker with the new file of
// *replacement, a copy of the library beside it that rescatBeginReplacement
// makes now.  The checks, the library's stamps and the last check read
// marker's library either way.  False, with failure's message, when the
// copy cannot be made.
bool rescatBeginWrites(const rescatMarker& marker, const char* objectFile,
                       rescatReplacement* replacement, rescatMarker* into, rescatFailure* failure);

// rescatStoreImage's writes, after rescatCheckImage, through into
// (rescatBeginWrites): the whole image.  With seen not null, the written
// file's stamp right after the names are written and before the first file
// is read (zero when it cannot be had), the file system's time for a state
// of the store (image/store_state.h).
bool rescatWriteImage(const rescatMarker& into, const rescatCatalog* catalog, bool headroom,
                      rescatStoreBuffers& buffers, const rescatSink& sink, hostStamp* seen,
                      rescatFailure* failure);

// The file that the store wrote the image into: the library that marker
// holds, or the new file of replacement.
hostFile* rescatStoredInto(const rescatMarker& marker, const rescatReplacement* replacement);
