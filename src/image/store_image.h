// The store as one call: every check that needs no write, then the writes,
// in the order image/store.h gives.  The store mode and the tests call it.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "host/host_file.h"
#include "image/marker.h"
#include "image/store.h"

// Checks the array that marker found in objectFile and the tree in catalog
// against it, then writes the image: rescatCheckArray, rescatOrderNames,
// rescatCheckStoreFit, then the store version cleared, the names, the data,
// the records and the store version set (hostLibVersion), and last
// rescatCheckStoredFile: the path still names the file written.  headroom: the
// store was asked for RESCAT_HEADROOM (it only changes what the store says).
// The store's lines go to the sink's messages.  The library stays open, the
// caller's to close.  False at the first failed step, which failure then
// holds.
bool rescatStoreImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                      const rescatSink& sink, rescatFailure* failure);

// rescatStoreImage's checks alone: nothing is written.  The image order is
// in buffers' order.
bool rescatCheckImage(const rescatMarker& marker, const char* objectFile,
                      const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                      rescatFailure* failure);

// rescatStoreImage's writes, after rescatCheckImage: the whole image.  With
// seen not null, the library's stamp right after the names are written and
// before the first file is read (zero when it cannot be had), the file
// system's time for a state of the store (image/store_state.h).
bool rescatWriteImage(const rescatMarker& marker, const rescatCatalog* catalog, bool headroom,
                      rescatStoreBuffers& buffers, const rescatSink& sink, hostStamp* seen,
                      rescatFailure* failure);
