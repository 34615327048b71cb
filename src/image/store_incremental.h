// The store with a state of its own (RESCAT_STATE=FILE): when the state
// proves what the library holds, only the files whose bytes may have
// changed since are written; whenever it cannot, the whole image is, as
// without a state.  Either way the image is the one a full store of the
// same tree gives, byte for byte, and the store version is cleared before
// the first write and set after the last.
//
// The state proves the library when all of these hold, and a full store
// follows otherwise:
// - it reads back whole (image/store_state.h) and names this library path;
// - the library's stamp (its device, number, size and times) is the one
//   recorded after that store's last write: a library relinked, replaced or
//   touched since has another;
// - the header says that store ran to its end (the store version it set),
//   and the array (its place, size and record count) is the one it wrote;
// - the tree has the same names in the same order, each with the size the
//   state recorded (the walk's and the file's own): the layout is the same.
// Of such a tree, a file is written again when its stamp differs from the
// recorded one or when its recorded modified time lies within
// RESCAT_STATE_RACY_NS of the state's own time (the file system's time when
// that store began to read the files): a change in the same tick of the
// clock as its stamp leaves the stamp as it was.  When more than a quarter
// of the files are to be written again, the whole image is written
// instead, by batches on the store's threads, which is the quicker.
#pragma once

#include <cstdint>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "image/marker.h"
#include "image/replace.h"
#include "image/store.h"
#include "image/store_state.h"

// How close to the state's own time a file's time must be to be trusted
// no further: the coarsest time stamps in use (2 s on FAT) and then some.
inline constexpr std::int64_t RESCAT_STATE_RACY_NS = 2'000'000'000;

// What the store with a state did.
struct rescatStateOutcome {
  bool incremental_rescatStateOutcome = false;   // the state proved the library
  std::uint32_t written_rescatStateOutcome = 0;  // the files whose bytes it wrote
  bool saved_rescatStateOutcome = false;         // *next holds the state to keep
};

// The store of rescatStoreImage with the state file statePath: its checks,
// the old state removed before the first write (a store stopped anywhere
// leaves none), then the writes above and rescatCheckStoredFile.  found:
// the library's stamp as the run found it, taken before the run changed
// anything of it (its time, under RESCAT_LIBRARY_TIME), or null when it
// could not be had; the library open now must be that file still.  early:
// the state as a read beside the walk found it, or null; it is taken when
// it found none or its file is still the one it read, and the state is
// read again otherwise.
// replacement: as for rescatStoreImage, the writes (those of a proven
// state too) go into a copy of the library, which holds the library's
// bytes, when it is not null.  *next: the state of this store, to be
// sealed (rescatSealState) after the last change of the file written and
// saved (rescatSaveState) once the library is closed.  False at the first
// failed step, which failure holds.
bool rescatStoreImageWithState(const rescatMarker& marker, const char* objectFile,
                               const rescatCatalog* catalog, bool headroom,
                               rescatReplacement* replacement, const char* statePath,
                               const hostStamp* found, rescatEarlyState* early,
                               rescatStoreBuffers& buffers, const rescatSink& sink,
                               rescatStoreState* next, rescatStateOutcome* outcome,
                               rescatFailure* failure);

// After the last change of the file written (the last write, and its time
// set as the build step asks): its stamp into *next, which the next store
// must find.  The outcome then says the state is to be kept, unless the
// store could not stamp what it read.
void rescatSealState(hostFile* written, rescatStoreState* next, rescatStateOutcome* outcome);

// After a copy sealed by rescatSealState took the library's name
// (RESCAT_REPLACE): the rename changed its changed time, so the stamp now
// at objectFile is the one the next store finds.  It is taken for the
// sealed one when it is the same file with the same size and modified time
// (no write came between); otherwise the state is not kept, and the next
// store is a full one.
void rescatResealReplaced(const char* objectFile, rescatStoreState* next,
                          rescatStateOutcome* outcome);
